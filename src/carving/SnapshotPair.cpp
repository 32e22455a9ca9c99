#include "SnapshotPair.h"

#include "Format.h"
#include "NewDirStore.h"
#include "SystemLog.h"
#include "TreeRecordWriter.h"
#include "Utf16.h"
#include "Volume.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A regular file that exists, never a link, a FIFO (whose open could hang) or a device.
int openForWriting(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = EINVAL;
    }
    if (fd < 0) {
        SystemLog::log(format("Signature search: the snapshot file %@ cannot be written (%s); the search goes on "
                              "without it",
            path, std::strerror(errno)));
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

SnapshotPair::SnapshotPair(const std::string& dataFile, const std::string& positionFile)
    : data_(openForWriting(dataFile, O_APPEND)), position_(openForWriting(positionFile, 0))
{
}

SnapshotPair::~SnapshotPair()
{
    if (data_ >= 0)
        ::close(data_);
    if (position_ >= 0)
        ::close(position_);
}

void SnapshotPair::append(Volume& volume, const NewDir* node)
{
    if (!TreeRecordWriter::fitsRecord(node)) {
        ++leftOut_;
        SystemLog::log(format("Signature search: \"%@\" lies past the first 2^32 sectors; it is listed but left out "
                              "of the snapshot",
            Utf16::toUtf8(NewDirStore::fileNameView(node))));
        return;
    }
    if (data_ >= 0)
        volume.writeDir(node, data_);
}

void SnapshotPair::synchronise()
{
    if (data_ >= 0)
        ::fsync(data_);
}

void SnapshotPair::recordPosition(uint64_t unit)
{
    if (position_ < 0)
        return;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(unit >> (56 - 8 * i));
    if (::pwrite(position_, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes) && !positionFailureLogged_) {
        positionFailureLogged_ = true;
        SystemLog::log(
            format("Signature search: the snapshot position could not be written (%s)", std::strerror(errno)));
    }
    ::fsync(position_);
}
