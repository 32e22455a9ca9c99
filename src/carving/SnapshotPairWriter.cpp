/*
 * Writes files under temporary names in the target folder and renames them over the real ones, so
 * a reader opening the real name finds either the old contents or the complete new ones. For the
 * pair, both temporaries are filled and synced before the first rename; the data file is renamed
 * first, then the position file, and the folder is synced last. A single position update uses the
 * same helpers through replaceFile.
 */
#include "SnapshotPairWriter.h"

#include "DescriptorWrites.h"
#include "SnapshotPlace.h"
#include "TrustedFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The name stays in the same folder as its target, which lets renameat replace the target in one
// step: "a" becomes ".a.new".
std::string temporaryName(const char* name)
{
    return std::string(".") + name + ".new";
}

// A fresh temporary file; a stale one of an earlier crash is deleted first.
int createTemporary(int folder, const std::string& name, std::string& error)
{
    ::unlinkat(folder, name.c_str(), 0);
    int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        error = "cannot create " + name + ": " + std::strerror(errno);
    return fd;
}

bool syncAndClose(int fd)
{
    // The result of fsync is kept first, so close runs even when the sync failed; both must
    // succeed.
    bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool renameInto(int folder, const std::string& from, const char* to, std::string& error)
{
    if (::renameat(folder, from.c_str(), folder, to) == 0)
        return true;
    error = std::string("cannot rename into ") + to + ": " + std::strerror(errno);
    ::unlinkat(folder, from.c_str(), 0);
    return false;
}

} // namespace

void SnapshotPairWriter::encodePosition(uint64_t unit, uint8_t (&bytes)[8])
{
    // The highest byte comes first: unit 258 is 0x0102, so bytes 0 to 5 are 0, byte 6 is 1 and
    // byte 7 is 2.
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(unit >> (56 - 8 * i));
}

bool SnapshotPairWriter::replaceFile(int folder, const char* name, const uint8_t* bytes, size_t length,
    std::string& error)
{
    const std::string temporary = temporaryName(name);
    int fd = createTemporary(folder, temporary, error);
    if (fd < 0)
        return false;
    if (!DescriptorWrites::writeAll(fd, bytes, length) || !syncAndClose(fd)) {
        error = temporary + " could not be written";
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    return renameInto(folder, temporary, name, error);
}

SnapshotPairWriter::Result SnapshotPairWriter::write(const TrustedFolder& folder,
    const std::function<bool(int fd)>& fill, uint64_t firstUnit, bool resumed, const Hooks& hooks)
{
    Result result;
    if (!folder.trusted()) {
        result.error = "the snapshot folder is not trusted";
        return result;
    }
    auto goOn = [&hooks](Step step) { return !hooks.goOn || hooks.goOn(step); };
    const int dir = folder.descriptor();
    const char* data = SnapshotPlace::dataFileName;
    const char* info = SnapshotPlace::infoFileName;
    // The position file goes first, so a stop between the two removals leaves data without a
    // position, never an old position without its data.
    if (!resumed) {
        folder.remove(info);
        folder.remove(data);
    }

    const std::string dataTemporary = temporaryName(data);
    int fd = createTemporary(dir, dataTemporary, result.error);
    if (fd < 0)
        return result;
    if (!fill(fd)) {
        ::close(fd);
        ::unlinkat(dir, dataTemporary.c_str(), 0);
        result.error = "the snapshot data could not be written";
        return result;
    }
    // Stopping at a hook leaves the temporaries in place and error empty, so the caller sees
    // written false without a message.
    if (!goOn(Step::DataFilled)) {
        ::close(fd);
        return result;
    }
    if (!syncAndClose(fd)) {
        ::unlinkat(dir, dataTemporary.c_str(), 0);
        result.error = "the snapshot data could not be put on disk";
        return result;
    }
    if (!goOn(Step::DataSynced))
        return result;

    const std::string infoTemporary = temporaryName(info);
    uint8_t position[8];
    encodePosition(firstUnit, position);
    int pfd = createTemporary(dir, infoTemporary, result.error);
    if (pfd < 0 || !DescriptorWrites::writeAll(pfd, position, sizeof position) || !syncAndClose(pfd)) {
        // createTemporary has already set a more exact message if it was the step that failed.
        if (result.error.empty())
            result.error = infoTemporary + " could not be written";
        ::unlinkat(dir, infoTemporary.c_str(), 0);
        ::unlinkat(dir, dataTemporary.c_str(), 0);
        return result;
    }
    if (!goOn(Step::PositionSynced))
        return result;
    if (!renameInto(dir, dataTemporary, data, result.error)) {
        ::unlinkat(dir, infoTemporary.c_str(), 0);
        return result;
    }
    if (!goOn(Step::DataRenamed))
        return result;
    // The new data file is already in place here; if this rename fails, it stays there and written
    // remains false.
    if (!renameInto(dir, infoTemporary, info, result.error))
        return result;
    ::fsync(dir);
    if (!goOn(Step::PositionRenamed))
        return result;
    result.written = true;
    return result;
}
