/*
 * Writes, reloads and deletes the pair of files that lets a raw search resume. Each operation
 * first obtains the snapshot folder as a TrustedFolder and then works relative to its descriptor.
 * Loading reads the data file first and the position file second, and then rebuilds the tree; a
 * data file that fails is set aside together with its position file. Saving must finish before the
 * scan's pause is cleared, because the writer reads the Volume that the scan works on.
 */
#include "AutoRecoverySnapshot.h"

#include "Format.h"
#include "SnapshotPairWriter.h"
#include "SnapshotPlace.h"
#include "SessionTreeRebuild.h"
#include "SystemLog.h"
#include "TrustedFolder.h"
#include "Volume.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The position file's first bytes; none when it is missing or no regular file.
std::vector<uint8_t> positionBytes(const TrustedFolder& folder)
{
    std::vector<uint8_t> bytes;
    // O_NOFOLLOW refuses a symbolic link under this name, and O_NONBLOCK keeps the open from
    // hanging on a FIFO without a writer.
    int fd = ::openat(folder.descriptor(), SnapshotPlace::infoFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    uint8_t buffer[8];
    // A shorter file gives fewer than eight bytes and a failed read gives none; positionOf
    // receives whatever was there.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
        bytes.assign(buffer, buffer + n);
    ::close(fd);
    return bytes;
}

void setAside(const TrustedFolder& folder, const std::string& reason)
{
    for (const char* name : {SnapshotPlace::dataFileName, SnapshotPlace::infoFileName}) {
        // Results are ignored, so one missing file does not stop the other from being renamed. A
        // ".damaged" file from an earlier failure is replaced.
        const std::string aside = std::string(name) + ".damaged";
        ::renameat(folder.descriptor(), name, folder.descriptor(), aside.c_str());
    }
    SystemLog::log(format("The auto-recovery snapshot cannot be resumed (%@); it was renamed to "
                          "KavroMediaAutoRecovery.dat.damaged",
        reason));
}

} // namespace

std::optional<AutoRecoverySnapshot::Loaded> AutoRecoverySnapshot::openScanInfoAutoRecovery(const AppPaths& paths,
    const RequestFiles::Rules& rules)
{
    TrustedFolder folder = rules.trustedFolder(paths.snapshotFolder);
    // Leaves the files where they are, unlike the failures below, since nothing in an untrusted
    // folder is to be touched.
    if (!folder.trusted()) {
        SystemLog::log(format("The snapshot folder %@ is not trusted; nothing is resumed", paths.snapshotFolder));
        return std::nullopt;
    }
    int fd = ::openat(folder.descriptor(), SnapshotPlace::dataFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setAside(folder, std::string("the data file cannot be opened: ") + std::strerror(errno));
        return std::nullopt;
    }
    SnapshotReader::Result read = SnapshotReader::read(fd);
    ::close(fd);
    if (!read.snapshot) {
        setAside(folder, read.error);
        return std::nullopt;
    }
    // The position file is read only once the data file has proved readable; its absence does not
    // make the load fail.
    Loaded loaded{std::move(*read.snapshot), SnapshotReader::positionOf(positionBytes(folder))};
    if (loaded.snapshot.dropped)
        SystemLog::log(format("Auto-recovery: %u found entries named a folder the snapshot does not hold; left out",
            loaded.snapshot.dropped));
    loaded.snapshot.root = SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(loaded.snapshot.root), false);
    return loaded;
}

bool AutoRecoverySnapshot::saveScanInfoAutoRecovery(const AppPaths& paths, const RequestFiles::Rules& rules,
    const Scan& scan)
{
    TrustedFolder folder = rules.trustedFolder(paths.snapshotFolder);
    SnapshotPairWriter::Result result = SnapshotPairWriter::write(
        folder, [&](int fd) { return SnapshotData::writeDataFile(fd, scan.volume, scan.state); }, scan.firstUnit,
        scan.resumed);
    if (!result.written)
        SystemLog::log(format("The auto-recovery snapshot in %@ could not be written (%@); the search goes on without it",
            paths.snapshotFolder, result.error));
    return result.written;
}

void AutoRecoverySnapshot::rawScanStartedThread(const AppPaths& paths, const RequestFiles::Rules& rules,
    const Scan& scan, const Hooks& hooks)
{
    // The sheet is ended before any error is shown, so the two messages do not overlap.
    hooks.savingSheet(true);
    const bool saved = saveScanInfoAutoRecovery(paths, rules, scan);
    hooks.savingSheet(false);
    if (!saved)
        hooks.cannotCreate();
    // Cleared even when saving failed, so the search runs on without a snapshot. Clearing it
    // earlier would let the scan change the Volume during the write.
    scan.volume->setPauseThread(false);
    if (int status = hooks.startLauncher(); status != 0)
        SystemLog::log(format("The launcher was not started (status %d)", status));
    hooks.bringToFront();
}

void AutoRecoverySnapshot::rawScanCompleted(const AppPaths& paths, const RequestFiles::Rules& rules)
{
    TrustedFolder folder = rules.trustedFolder(paths.snapshotFolder);
    folder.remove(SnapshotPlace::dataFileName);
    folder.remove(SnapshotPlace::infoFileName);
}
