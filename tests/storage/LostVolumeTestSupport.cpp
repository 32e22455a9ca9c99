/*
 * Lets tests step into a running lost-volume search through the controller's progress calls, and
 * builds the small volumes it should find.
 */
#include "LostVolumeTestSupport.h"

void HookedSearchController::updateVolumeScanProgress(const DictRef& update)
{
    // Recorded before the hook runs, so a hook that calls volumeScanRecords() already sees the
    // record it was given.
    RecordingController::updateVolumeScanProgress(update);
    if (onVolumeScanProgress)
        onVolumeScanProgress(update);
}

std::vector<DictRef> HookedSearchController::volumeScanRecords() const
{
    std::vector<DictRef> out;
    for (const Call& c : calls())
        if (c.name == "updateVolumeScanProgress:")
            out.push_back(c.argument.dict());
    return out;
}

HfsImageBuilder foundVolume(const std::string& name, uint32_t sectorSize, uint32_t blockSize, uint32_t createDate,
    uint32_t totalBlocks)
{
    HfsImageBuilder b;
    b.setVolumeName(name).setSectorSize(sectorSize).setBlockSize(blockSize).setVolumeCreateDate(createDate);
    if (totalBlocks)
        b.setTotalBlocks(totalBlocks);
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    b.addFile(docs, "note.txt", {'k', 'e', 'p', 't'});
    return b;
}

std::vector<Value> itemsOf(const ArrayRef& array)
{
    // A missing array reads as an empty list.
    return array ? array->items() : std::vector<Value>{};
}
