#include "CarvingRawSearch.h"

#include "AlertRequest.h"
#include "BlockArea.h"
#include "CatalogueCodeTable.h"
#include "CatalogueHits.h"
#include "CatalogueMethodCheck.h"
#include "CatalogueValidation.h"
#include "ControllerServices.h"
#include "Format.h"
#include "SignatureGroups.h"
#include "SnapshotPair.h"
#include "SystemLog.h"
#include "Volume.h"

CarvingRawSearch::CarvingRawSearch(SnapshotFiles snapshot) : snapshot_(std::move(snapshot))
{
}

void CarvingRawSearch::populateBTreeSigArray(Volume& volume)
{
    if (!volume.btreeSigArray)
        volume.btreeSigArray = Array::make();
    SignatureGroups::add(SignatureGroups::sigsOf(volume.sigArray, true), *volume.btreeSigArray);
}

void CarvingRawSearch::photoMethodLoop(Volume& volume, CarvingArea area, const BlockArea& validatorArea,
    const char* status, uint64_t position)
{
    SnapshotPair snapshot(snapshot_.dataFile, snapshot_.positionFile);
    RawSearchFrame frame(volume, area, status, snapshot);
    if (!frame.accepted())
        return;
    frame.setChunkBytes(chunkBytes_);
    frame.setUp();
    PhotoMethodCheck photo(volume, area, snapshot, maker_, x3fKind_);
    photo.prepare();
    CatalogueValidation validation(volume, validatorArea);
    CatalogueHits hits(volume, validation, snapshot, pictureProbe_);
    CatalogueMethodCheck others(volume, hits);
    photo.setOthers(&others);
    frame.run(position, photo);
    photo.finish();
    reportNotBuiltYet(validation);
    reportLeftOut(snapshot);
}

void CarvingRawSearch::reportLeftOut(const SnapshotPair& snapshot)
{
    if (snapshot.leftOut() == 0)
        return;
    // Not waited for: a resumed search may run with nobody there to answer.
    ArrayRef alert = AlertRequest::make("Files past 2 TB",
        "%@ files found past the first 2^32 sectors of the disk are listed, but the auto-recovery snapshot cannot "
        "hold them: should the program stop unexpectedly, a resumed search does not show them.",
        {"OK"}, {Value::unsignedInteger(snapshot.leftOut())});
    ControllerServices::perform([alert](ControllerServices& c) { c.runAlertPanel(alert); }, false);
}

void CarvingRawSearch::signatureSearchDiskPhotoMethodStartAt(Volume& volume, uint64_t position)
{
    photoMethodLoop(volume, {volume.HPlusVolStart, uint32_t(std::max(volume.blockSize, 0)), volume.totalBlocks},
        BlockArea::ofMedium(volume), "default", position);
}

void CarvingRawSearch::notYet(const char* loop)
{
    SystemLog::log(format("Signature search: %@ is not built yet; nothing is searched", loop));
}

void CarvingRawSearch::signatureSearchDiskStartAt(Volume& volume, uint64_t position)
{
    const uint64_t sectors = volume.sizeInSect > volume.HPlusVolStart ? volume.sizeInSect - volume.HPlusVolStart : 0;
    const CarvingArea area{volume.HPlusVolStart, 1, sectors};
    SnapshotPair snapshot(snapshot_.dataFile, snapshot_.positionFile);
    RawSearchFrame frame(volume, area, "default", snapshot);
    if (!frame.accepted())
        return;
    frame.setChunkBytes(chunkBytes_);
    frame.setUp();
    // Hits past the searched range are sized over the whole disk, not cut at the range's end.
    CatalogueValidation validation(volume, BlockArea::ofMedium(volume));
    CatalogueHits hits(volume, validation, snapshot, pictureProbe_);
    CatalogueMethodCheck check(volume, hits);
    frame.run(position, check);
    reportNotBuiltYet(validation);
    reportLeftOut(snapshot);
}

void CarvingRawSearch::reportNotBuiltYet(const CatalogueValidation& validation)
{
    for (auto [code, hits] : validation.notBuiltYet())
        SystemLog::log(format("Signature search: %@ hits of type %@ were not added: %@ is not built yet", hits, code,
            std::string(CatalogueCodeTable::entryFor(code).validator)));
}

void CarvingRawSearch::signatureSearchOnFreeSpaceOnlyStartAt(Volume&, uint64_t)
{
    notYet("the photo search of an HFS+ volume's free space");
}

void CarvingRawSearch::signatureSearchStartAt(Volume&, uint64_t)
{
    notYet("the catalogue search of an HFS+ volume's free space");
}

void CarvingRawSearch::signatureSearchOnFreeSpaceOnFATVolumeStartAt(Volume&, uint64_t)
{
    notYet("the photo search of a FAT volume's free space");
}

void CarvingRawSearch::signatureSearchFATStartAt(Volume&, uint64_t)
{
    notYet("the catalogue search of a FAT volume's free space");
}

void CarvingRawSearch::signatureSearchVolPhotoAndFileRecoveryMethodStartAt(Volume&, uint64_t)
{
    notYet("the search of a scanned volume's blocks");
}
