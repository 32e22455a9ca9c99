/*
 * The search methods all funnel into record, which copies the state of the Volume at the moment of
 * the call, appends it to a mutex-guarded list and, for the searches that loop, then runs the
 * test's duringLoop on the calling thread. The two getters hand back copies, so a test can read
 * them while the scan thread still adds calls. The function at the end stands apart: it builds by
 * hand the nodes that such a loop would add to the tree.
 */
#include "RecordingRawSearch.h"

#include "NewDirStore.h"
#include "PreventSleep.h"
#include "RecordingController.h"
#include "ScanTreeNodes.h"
#include "Volume.h"

void RecordingRawSearch::record(const char* name, Volume& volume, uint64_t position, bool loop)
{
    Call c{name, position, volume.autoCrashRecovery, {}, volume.pauseThread.load(), volume.dirRoot != nullptr,
        stopPreventingSleep.load()};
    // sigArray may be null, and entries that are not strings are skipped, so signatures can be
    // shorter than the array.
    if (volume.sigArray)
        for (size_t i = 0; i < volume.sigArray->count(); ++i)
            if (volume.sigArray->objectAtIndex(i).isString())
                c.signatures.push_back(volume.sigArray->objectAtIndex(i).string());
    {
        // The lock covers the append alone. Held during duringLoop, it would deadlock a hook that
        // asks for calls(), as the mutex is not recursive.
        std::lock_guard lock(mutex_);
        calls_.push_back(c);
    }
    if (controller_)
        controller_->note(name, Value::unsignedInteger(position));
    // The call is stored first, so the hook finds it in calls(), and what the hook changes in the
    // Volume does not show in it.
    if (loop && duringLoop)
        duringLoop(volume);
}

void RecordingRawSearch::populateBTreeSigArray(Volume& v)
{
    record("populateBTreeSigArray", v, 0, false);
}

void RecordingRawSearch::signatureSearchDiskPhotoMethodStartAt(Volume& v, uint64_t p)
{
    record("signatureSearchDiskPhotoMethodStartAt:", v, p, true);
}

void RecordingRawSearch::signatureSearchDiskStartAt(Volume& v, uint64_t p)
{
    record("signatureSearchDiskStartAt:", v, p, true);
}

void RecordingRawSearch::signatureSearchOnFreeSpaceOnlyStartAt(Volume& v, uint64_t p)
{
    record("signatureSearchOnFreeSpaceOnlyStartAt:", v, p, true);
}

void RecordingRawSearch::signatureSearchStartAt(Volume& v, uint64_t p)
{
    record("signatureSearchStartAt:", v, p, true);
}

void RecordingRawSearch::signatureSearchOnFreeSpaceOnFATVolumeStartAt(Volume& v, uint64_t p)
{
    record("signatureSearchOnFreeSpaceOnFATVolumeStartAt:", v, p, true);
}

void RecordingRawSearch::signatureSearchFATStartAt(Volume& v, uint64_t p)
{
    record("signatureSearchFATStartAt:", v, p, true);
}

void RecordingRawSearch::signatureSearchVolPhotoAndFileRecoveryMethodStartAt(Volume& v, uint64_t p)
{
    record("signatureSearchVolPhotoAndFileRecoveryMethodStartAt:", v, p, true);
}

std::vector<RecordingRawSearch::Call> RecordingRawSearch::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<RecordingRawSearch::Call> RecordingRawSearch::loops() const
{
    std::vector<Call> out;
    // calls() locks and copies, so no lock may be taken here; the loop keeps that copy alive.
    for (const Call& c : calls())
        if (c.name != "populateBTreeSigArray")
            out.push_back(c);
    return out;
}

void addCarvedJpeg(Volume& volume, uint64_t sector, uint64_t size)
{
    NewDir* root = volume.dirRoot;
    // dirRoot has to exist by now. The folder takes the current maxFileID and the file the one
    // after it.
    NewDir* folder = ScanTreeNodes::newFolder(volume, volume.maxFileID++, root->fileID, u"JPG Files");
    folder->pndirPointer = root;
    NewDirStore::addChild(folder, root);
    auto* file = new NewDir{};
    file->fileType = kNewDirFile;
    file->fileID = volume.maxFileID++;
    file->parentID = folder->fileID;
    file->deleted = 1;
    file->sectorsPerBlock = 1;
    file->fileSize = size;
    file->pndirPointer = folder;
    NewDirStore::setFileName(std::u16string_view(u"file1.jpg"), file);
    // The size is rounded up to whole sectors: 1,000 bytes in sectors of 512 give (1000 + 511) /
    // 512 = 2.
    NewDirStore::addDataExtStartBlock(uint32_t(sector), uint32_t((size + volume.u32BytesInSector - 1) / volume.u32BytesInSector), file);
    NewDirStore::addChild(file, folder);
    ScanTreeNodes::addToTotalsFrom(folder, file);
}
