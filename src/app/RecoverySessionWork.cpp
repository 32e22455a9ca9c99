/*
 * Does the slow part of saving and opening a session, with its inputs and callbacks in a job and
 * its outcome in the returned value. A save may first put the data tree back in its own state
 * under exclusive access, then reads the disk's first sectors and writes the file. An open reads
 * the file, rebuilds the tree, makes its view items and looks for the disk.
 */
#include "RecoverySessionWork.h"

#include "DeviceReads.h"
#include "Dict.h"
#include "NewDirViewHelper.h"
#include "RecoverySessionReader.h"
#include "SessionTreeRebuild.h"
#include "TreeArrangements.h"
#include "TreeViewItems.h"
#include "Volume.h"

#include <chrono>
#include <unistd.h>

// These four are defined here because deleting the unique_ptr's NewDirViewHelper needs the
// complete type, which the header only declares.
RecoverySessionWork::Opened::Opened() = default;
RecoverySessionWork::Opened::~Opened() = default;
RecoverySessionWork::Opened::Opened(Opened&&) noexcept = default;
RecoverySessionWork::Opened& RecoverySessionWork::Opened::operator=(Opened&&) noexcept = default;

namespace {

// Passes counts on at most every 100 ms, so a tree of millions does not flood the main thread.
template <class Count>
std::function<void(Count)> throttled(std::function<void(Count)> report)
{
    // An empty report gives an empty function, not a wrapper that would throw when called.
    if (!report)
        return {};
    // Shared, so that copies of the returned function keep one common time.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>();
    return [report = std::move(report), last](Count n) {
        auto now = std::chrono::steady_clock::now();
        // A count that comes too soon is dropped, not kept for later: after a report at 0 ms, one
        // at 40 ms is lost and one at 110 ms passes. The last count may therefore go unreported.
        if (now - *last < std::chrono::milliseconds(100))
            return;
        *last = now;
        report(n);
    };
}

} // namespace

std::optional<std::vector<uint8_t>> RecoverySessionWork::firstSectorsOf(const Volume& volume,
    const std::string& parentDrivePath)
{
    const uint32_t sector = volume.u32BytesInSector;
    // The sector size is checked before it sizes the buffer and the read.
    if (volume.volumeScanType < 0 || volume.volumeScanType > 3 || !DeviceReads::isValidSectorSize(sector))
        return std::nullopt;
    const std::string& disk = volume.volumeScanType == 2 ? parentDrivePath : volume.cPath;
    std::vector<uint8_t> bytes(size_t(RecoverySessionFile::kFirstSectors) * sector);
    if (disk.empty() || !DeviceReads::silentRead({disk, 0, RecoverySessionFile::kFirstSectors, sector, bytes}))
        return std::nullopt;
    return bytes;
}

RecoverySessionWriter::Result RecoverySessionWork::saveScanInfo(Save& job)
{
    // Declared outside the block so that the exclusive hold lasts through the write and the final
    // setParents.
    TreeReaders::Reader alone;
    if (job.returnTree) {
        alone = job.readers.enterAlone();
        TreeArrangements::returnTree(job.dataRoot);
    }
    job.state.first5Sectors = firstSectorsOf(*job.volume, job.parentDrivePath);
    RecoverySessionWriter::Hooks hooks;
    TreeReaders::Reader& reader = job.returnTree ? alone : job.reader;
    // The hook refers to a reader that outlives the call; an inactive reader never stops the save.
    hooks.stopRequested = [&reader] { return reader.active() && reader.stopRequested(); };
    hooks.recordsWritten = throttled(job.progress);
    RecoverySessionWriter::Result result = RecoverySessionWriter::saveScanInfo(job.path, job.volume, job.state,
        job.dataRoot, job.owner, hooks);
    // Another arrangement on screen shares the data tree's files, whose parents went back.
    if (job.returnTree && job.shownRoot && job.shownRoot != job.dataRoot)
        TreeViewItems::setParents(job.shownRoot);
    return result;
}

RecoverySessionWork::Opened RecoverySessionWork::openScanInfo(Open& job)
{
    Opened opened;
    RecoverySessionReader::Hooks hooks;
    hooks.treeStarted = [&job](uint32_t entries) {
        if (job.started)
            job.started(entries);
    };
    hooks.recordsRead = throttled(job.progress);
    RecoverySessionReader::Result read = RecoverySessionReader::openScanInfo(job.fd, hooks);
    // Closed whether or not the read succeeded, and reset so that the job no longer names a closed
    // descriptor.
    close(job.fd);
    job.fd = -1;
    if (!read.session) {
        opened.error = read.error;
        return opened;
    }
    RecoverySessionReader::Session& session = *read.session;
    if (job.installing)
        job.installing();
    opened.rootSelected = session.rootHeader.selected;
    opened.root = SessionTreeRebuild::setSelectedVolumeDirRoot(std::move(session.root), true);
    opened.items = TreeViewItems::generateViewHelperFor(opened.root.get(), nullptr);
    // The check must come before the moves below, which empty the session's volume and state.
    opened.presence = SessionDiskCheck::check(*session.volume, session.state, job.driveDictArray, job.volumeDictArray);
    opened.volume = std::move(session.volume);
    opened.state = std::move(session.state);
    return opened;
}
