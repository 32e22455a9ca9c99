/*
 * Reads a catalogue file whole into memory and replaces it in one step. read opens, checks and
 * reads through one descriptor, so the file checked is the file read. write opens the folder, asks
 * refusalOfExisting about the old file, fills a temporary file beside it and renames that into
 * place. A failure becomes a text: read returns it, write logs it and answers false.
 */
#include "SigCatalogueStore.h"

#include "DescriptorWrites.h"
#include "Format.h"
#include "LogText.h"
#include "Strings.h"
#include "SystemLog.h"
#include "TrustedFolder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the file of that name may not be replaced; empty when it may (or does not exist).
std::string refusalOfExisting(const TrustedFolder& folder, const std::string& name)
{
    struct stat dir {};
    struct stat st {};
    if (fstat(folder.descriptor(), &dir) != 0)
        return "the folder cannot be examined";
    // The name is looked up in the open folder, and a symbolic link is examined itself, so it is
    // refused below as no regular file. A missing file is no obstacle.
    if (fstatat(folder.descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : "the file cannot be examined";
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (st.st_uid != dir.st_uid)
        return "it is owned by another user than its folder";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return "it is writable by group or others";
    return {};
}

std::string temporaryName(const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    // fetch_add gives the old value, so the first write of process 812, to sig.dat, uses
    // .sig.dat.812.0.part and the next one .sig.dat.812.1.part.
    return format(".%@.%d.%u.part", name, static_cast<int>(getpid()), counter.fetch_add(1));
}

} // namespace

SigCatalogueStore::SigCatalogueStore(std::string folder, Opener open) : folder_(std::move(folder)), open_(std::move(open))
{
    if (!open_)
        open_ = [](const std::string& path) { return std::make_unique<TrustedFolder>(path, geteuid()); };
}

SigCatalogueStore::~SigCatalogueStore() = default;

std::string SigCatalogueStore::path(const std::string& fileName) const
{
    return Strings::stringByAppendingPathComponent(folder_, fileName);
}

SigCatalogueStore::ReadResult SigCatalogueStore::read(const std::string& fileName) const
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the check after fstat
    // then rejects the pipe.
    int fd = open(path(fileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {{}, format("it cannot be opened: %s", std::strerror(errno))};
    ReadResult result;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = "it is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kLargestCatalogue) {
        result.error = "it is larger than 16 MiB";
    } else {
        result.bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // A read may deliver less than asked, so it is repeated; an end before st_size bytes
        // leaves got short, which becomes an error.
        while (got < result.bytes.size()) {
            ssize_t n = ::read(fd, result.bytes.data() + got, result.bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got != result.bytes.size())
            result.error = "it could not be read whole";
    }
    close(fd);
    if (!result.ok())
        result.bytes.clear();
    return result;
}

bool SigCatalogueStore::write(const std::string& fileName, const std::vector<uint8_t>& bytes) const
{
    std::unique_ptr<TrustedFolder> folder = open_(folder_);
    std::string refusal;
    if (!folder || !folder->trusted())
        refusal = "the folder is not owned by root or is writable by group or others";
    else if (fileName.empty() || fileName.find('/') != std::string::npos)
        refusal = "the name is not a file name";
    else
        refusal = refusalOfExisting(*folder, fileName);

    if (refusal.empty()) {
        const int dir = folder->descriptor();
        const std::string temporary = temporaryName(fileName);
        int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            refusal = format("a temporary file cannot be made: %s", std::strerror(errno));
        } else {
            // fchmod is needed because the umask can narrow the mode given to openat, and fsync
            // puts the content on disk before the rename makes it the catalogue.
            bool written = fchmod(fd, 0644) == 0 && DescriptorWrites::writeAll(fd, bytes) && fsync(fd) == 0;
            // close stands first in the condition so that the descriptor is closed even when
            // writing failed.
            written = close(fd) == 0 && written;
            if (written && renameat(dir, temporary.c_str(), dir, fileName.c_str()) == 0) {
                // Asks for the rename itself to reach the disk; the new file is already in place,
                // so the result does not change the answer.
                fsync(dir);
                return true;
            }
            refusal = format("it cannot be written: %s", std::strerror(errno));
            unlinkat(dir, temporary.c_str(), 0);
        }
    }
    SystemLog::log(format("The signature catalogue %@ was not saved: %@", LogText::escaped(path(fileName)), refusal));
    return false;
}
