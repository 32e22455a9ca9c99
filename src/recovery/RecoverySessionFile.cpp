/*
 * Builds and judges the fixed-size header that tells a finished session file from an unfinished
 * one, derives from the scan's modes which lists a file carries, and opens files for reading.
 * Given a descriptor, checkHeader gathers up to kHeaderSize bytes and leaves the verdict to the
 * overload that takes bytes.
 */
#include "RecoverySessionFile.h"

#include "ArchiveFraming.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool RecoverySessionFile::storesPartitionList(int rawSearchMode, int isPTListOrPTScanListChosen)
{
    return (rawSearchMode == 4 || rawSearchMode == 5)
        && (isPTListOrPTScanListChosen == 0 || isPTListOrPTScanListChosen == 1);
}

bool RecoverySessionFile::storesFoundVolumeList(int rawSearchMode, int isPTListOrPTScanListChosen)
{
    return (rawSearchMode == 4 || rawSearchMode == 5) && isPTListOrPTScanListChosen == 1;
}

std::vector<uint8_t> RecoverySessionFile::header(bool complete)
{
    std::vector<uint8_t> out;
    ArchiveFraming::appendFramedArchive(out, std::string(complete ? kComplete : kIncomplete));
    if (complete)
        ArchiveFraming::appendFramedArchive(out, std::string(kVersion));
    // Both headers end up the same size, so a finished one written at offset 0 covers the
    // unfinished one whole and leaves the data behind it untouched.
    out.resize(kHeaderSize, 0);
    return out;
}

RecoverySessionFile::HeaderCheck RecoverySessionFile::checkHeader(const uint8_t* bytes, size_t length)
{
    static const std::vector<std::string> noClasses;
    size_t offset = 0;
    UnarchiveResult marker = ArchiveFraming::readFramedArchive(bytes, length, offset, noClasses);
    if (!marker.ok() || !marker.root.isString() || marker.root.string() != kComplete)
        return {HeaderState::Incomplete, {}};
    UnarchiveResult version = ArchiveFraming::readFramedArchive(bytes, length, offset, noClasses);
    if (!version.ok() || !version.root.isString())
        return {HeaderState::Damaged, {}};
    if (version.root.string() != kVersion)
        return {HeaderState::OtherVersion, version.root.string()};
    return {HeaderState::Complete, {}};
}

RecoverySessionFile::HeaderCheck RecoverySessionFile::checkHeader(int fd)
{
    std::vector<uint8_t> bytes(kHeaderSize);
    size_t have = 0;
    while (have < bytes.size()) {
        // pread leaves the descriptor's position alone; it may also return fewer bytes than asked
        // for, so the loop goes on from have.
        ssize_t n = pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<size_t>(n);
    }
    // The archives must lie within the header, which a short file does not hold whole.
    return checkHeader(bytes.data(), have);
}

int RecoverySessionFile::openForReading(const std::string& path, std::string& error)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is checked
    // afterwards on the descriptor, so it is the type of the very file that was opened.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}
