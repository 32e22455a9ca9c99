/*
 * Opens both halves of the pair at construction and then works from two descriptors until
 * destruction. The data file is opened for appending, so tree records go after what it already
 * holds. The position half is a folder descriptor, since each new position is a fresh file renamed
 * into that folder. A descriptor of -1 marks a half that is out of use: its writes are skipped
 * while the other half carries on. Appending does not sync, so a caller that wants the records on
 * disk before the position calls synchronise before recordPosition.
 */
#include "SnapshotPair.h"

#include "Format.h"
#include "SnapshotPairWriter.h"
#include "Strings.h"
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
    // O_NONBLOCK serves only the open and the type check; it is cleared before the descriptor is
    // handed out.
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
        // The open itself may have succeeded, so errno is set here to give the message below a
        // reason to print.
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

// The folder of the position file, when the file is there: the position is rewritten by
// temporary file and rename in it, so a reader never sees a record cut short.
int openPositionFolder(const std::string& positionFile)
{
    int probe = openForWriting(positionFile, 0);
    if (probe < 0)
        return -1;
    ::close(probe);
    int fd = ::open(Strings::stringByDeletingLastPathComponent(positionFile).c_str(),
        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        SystemLog::log(format("Signature search: the folder of %@ cannot be opened (%s); the search goes on without "
                              "position records",
            positionFile, std::strerror(errno)));
    return fd;
}

SnapshotPair::SnapshotPair(const std::string& dataFile, const std::string& positionFile)
    : data_(openForWriting(dataFile, O_APPEND)), position_(openPositionFolder(positionFile)),
      positionName_(Strings::lastPathComponent(positionFile))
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
    // Tested before the descriptor, so nodes left out are counted even when there is no data file.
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
    SnapshotPairWriter::encodePosition(unit, bytes);
    std::string error;
    // Only the first failure is logged, but later calls still try to write.
    if (!SnapshotPairWriter::replaceFile(position_, positionName_.c_str(), bytes, sizeof bytes, error) &&
        !positionFailureLogged_) {
        positionFailureLogged_ = true;
        SystemLog::log(format("Signature search: the snapshot position could not be written (%@)", error));
    }
}
