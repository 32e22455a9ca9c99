/*
 * Runs the raw searches: an entry point describes its range as a CarvingArea, and a loop joins a
 * snapshot pair, a frame and the checks, then lets the frame walk from the given position. The
 * disk searches hand the frame a photo or catalogue check directly, while searches inside a volume
 * go through blockLoop, where BlockSectorsCheck filters units first. Geometry that hfsBlocks or
 * fatClusters refuses is logged and ends the search before a snapshot pair is made. Reports on
 * files left out follow once the walk has returned.
 */
#include "CarvingRawSearch.h"

#include "AlertRequest.h"
#include "BTreeTableClassUInt32.h"
#include "BlockArea.h"
#include "CatalogueCodeTable.h"
#include "CatalogueHits.h"
#include "CatalogueMethodCheck.h"
#include "CatalogueValidation.h"
#include "ControllerServices.h"
#include "Format.h"
#include "LogText.h"
#include "SignatureGroups.h"
#include "SnapshotPair.h"
#include "SystemLog.h"
#include "Volume.h"

#include <optional>

namespace {

void refuse(const Volume& v, const char* why)
{
    SystemLog::log(format("Signature search of %@ refused: %@", LogText::escaped(v.path), why));
}

// The allocation blocks of an HFS+ volume, no more than the volume holds; none when its
// block size or its bitmap's extents could not be those of the volume.
std::optional<CarvingArea> hfsBlocks(const Volume& v)
{
    // Also keeps the division below from a zero divisor and the unsigned casts from a negative
    // size.
    if (v.blockSize <= 0) {
        refuse(v, "its block size is 0");
        return std::nullopt;
    }
    uint64_t blocks = v.totalBlocks;
    // blockSize counts sectors: 8000 sectors at 8 to a block cut a totalBlocks of 1200 to 1000. A
    // size of 0 leaves totalBlocks uncapped.
    if (v.sizeInSect != 0)
        blocks = std::min<uint64_t>(blocks, v.sizeInSect / uint64_t(v.blockSize));
    if (v.allocationExt.empty()) {
        refuse(v, "its allocation bitmap was not found");
        return std::nullopt;
    }
    // An extent may end exactly at the last block. The sum is made in 64 bits, so a start near the
    // top of the 32-bit range cannot wrap to a small number and pass.
    for (const Extent& e : v.allocationExt)
        if (uint64_t(e.startBlock) + e.blockCount > blocks) {
            refuse(v, "its allocation bitmap lies outside the volume");
            return std::nullopt;
        }
    return CarvingArea{v.HPlusVolStart, uint32_t(v.blockSize), blocks};
}

// The data clusters of a FAT volume, cluster 2 as unit 0, from its boot sector; read again
// on a resumed search, whose restored Volume lacks part of the geometry.
std::optional<CarvingArea> fatClusters(Volume& v)
{
    // A successful check must leave fatGeometry filled, as it is dereferenced right after.
    if ((v.autoCrashRecovery || !v.fatGeometry) && !v.checkFATFileSystemHealthy()) {
        refuse(v, "its boot sector or FAT is not readable");
        return std::nullopt;
    }
    const FatGeometry& g = *v.fatGeometry;
    // Counts clusters over the whole volume, whereas the area is limited to the data clusters.
    v.totalBlocks = v.sizeInSect / g.sectorsPerCluster;
    return CarvingArea{v.HPlusVolStart + g.dataStart, g.sectorsPerCluster, g.clusterCount};
}

bool isKey(const Volume& v, uint64_t key)
{
    // Without an index no unit counts as the start of a known file.
    return v.btreeFirstFileBlock && v.btreeFirstFileBlock->retrieveKeyField(key) != nullptr;
}

constexpr const char* kSearchingLostFiles = "Searching lost files...";

} // namespace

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
    // Comes before the catalogue objects because it groups the selected types that are left to
    // them.
    photo.prepare();
    CatalogueValidation validation(volume, validatorArea);
    CatalogueHits hits(volume, validation, snapshot, pictureProbe_);
    CatalogueMethodCheck others(volume, hits);
    // The frame drives a single test, so the catalogue check is attached to the photo check;
    // blockLoop chains the two in BlockSectorsCheck instead.
    photo.setOthers(&others);
    frame.run(position, photo);
    // Runs before the reports, so that files it may still add to the snapshot are in the left-out
    // count.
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
    // The alert is captured by value because this function may have returned by the time it is
    // shown.
    ControllerServices::perform([alert](ControllerServices& c) { c.runAlertPanel(alert); }, false);
}

void CarvingRawSearch::signatureSearchDiskPhotoMethodStartAt(Volume& volume, uint64_t position)
{
    // A negative block size becomes 0 rather than a huge unsigned unit; CarvingWindows::fits turns
    // 0 down.
    photoMethodLoop(volume, {volume.HPlusVolStart, uint32_t(std::max(volume.blockSize, 0)), volume.totalBlocks},
        BlockArea::ofMedium(volume), "default", position);
}

void CarvingRawSearch::signatureSearchDiskStartAt(Volume& volume, uint64_t position)
{
    // sizeInSect is taken as an end here: 1000 with a start at 40 gives 960 one-sector units, and
    // a start at or past the end gives none instead of wrapping.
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

void CarvingRawSearch::blockLoop(Volume& volume, const BlockLoop& loop, uint64_t position)
{
    SnapshotPair snapshot(snapshot_.dataFile, snapshot_.positionFile);
    RawSearchFrame frame(volume, loop.area, kSearchingLostFiles, snapshot);
    if (!frame.accepted())
        return;
    frame.setChunkBytes(chunkBytes_);
    frame.setPositionBase(loop.positionBase);
    // BlockSectorsCheck calls countUnit for the sectors it tests, so counting is left to it.
    frame.setCountedByTest(true);
    frame.setProgressEveryUnit(loop.progressEveryUnit);
    frame.setUp();
    // Stays empty for a catalogue-only search. It is built in place, since the check below keeps a
    // pointer to it during the walk.
    std::optional<PhotoMethodCheck> photo;
    if (loop.photo) {
        photo.emplace(volume, loop.area, snapshot, maker_, x3fKind_);
        photo->prepare();
    }
    // After the photo method's set-up, which groups the other selected types.
    CatalogueValidation validation(volume, BlockArea::ofBlocks(volume));
    CatalogueHits hits(volume, validation, snapshot, pictureProbe_);
    CatalogueMethodCheck others(volume, hits);
    BlockSectorsCheck check(volume, loop.area, frame,
        {photo ? &*photo : nullptr, &others, loop.used, loop.known, loop.countKnownUnit});
    frame.run(position, check);
    if (photo)
        photo->finish();
    reportNotBuiltYet(validation);
    reportLeftOut(snapshot);
}

void CarvingRawSearch::hfsFreeSpaceLoop(Volume& volume, uint64_t position, bool photo)
{
    const std::optional<CarvingArea> area = hfsBlocks(volume);
    if (!area)
        return;
    BlockLoop loop;
    loop.area = *area;
    loop.photo = photo;
    // The query takes 32-bit block numbers. A window that begins above them keeps the preset 1, so
    // its units count as used and are passed over.
    loop.used = [&volume](uint64_t first, std::span<uint8_t, 40> flags) {
        if (first <= UINT32_MAX)
            volume.get40BlocksUsedStatusFromBlock(uint32_t(first), flags);
    };
    loop.known = [&volume](uint64_t block) { return isKey(volume, block); };
    blockLoop(volume, loop, position);
}

void CarvingRawSearch::signatureSearchOnFreeSpaceOnlyStartAt(Volume& volume, uint64_t position)
{
    hfsFreeSpaceLoop(volume, position, true);
}

void CarvingRawSearch::signatureSearchStartAt(Volume& volume, uint64_t position)
{
    hfsFreeSpaceLoop(volume, position, false);
}

void CarvingRawSearch::fatFreeSpaceLoop(Volume& volume, uint64_t position, bool photo)
{
    const std::optional<CarvingArea> area = fatClusters(volume);
    if (!area)
        return;
    BlockLoop loop;
    loop.area = *area;
    // Unit 0 is cluster 2, so positions, used flags and index keys all add 2: unit 98 is cluster
    // 100.
    loop.positionBase = 2;
    loop.photo = photo;
    loop.used = [&volume](uint64_t first, std::span<uint8_t, 40> flags) {
        volume.get40BlocksUsedStatusOfFATFromBlock(uint32_t(first + 2), flags);
    };
    loop.known = [&volume](uint64_t unit) { return isKey(volume, unit + 2); };
    loop.progressEveryUnit = true;
    blockLoop(volume, loop, position);
}

void CarvingRawSearch::signatureSearchOnFreeSpaceOnFATVolumeStartAt(Volume& volume, uint64_t position)
{
    fatFreeSpaceLoop(volume, position, true);
}

void CarvingRawSearch::signatureSearchFATStartAt(Volume& volume, uint64_t position)
{
    fatFreeSpaceLoop(volume, position, false);
}

void CarvingRawSearch::signatureSearchVolPhotoAndFileRecoveryMethodStartAt(Volume& volume, uint64_t position)
{
    if (volume.blockSize <= 0) {
        refuse(volume, "its block size is 0");
        return;
    }
    volume.totalBlocks = volume.sizeInSect / uint64_t(volume.blockSize);
    // No used callback is set, so BlockSectorsCheck tests units in use as well as free ones.
    BlockLoop loop;
    loop.area = {volume.HPlusVolStart, uint32_t(volume.blockSize), volume.totalBlocks};
    // The index's keys are two blocks below the blocks they name where the allocation
    // blocks do not begin the volume.
    const uint64_t shift = volume.blocksStartsAtSector != 0 ? 2 : 0;
    // With a shift of 2, block 10 looks up key 8. Blocks 0 and 1 have no key, and the comparison
    // keeps the subtraction from wrapping.
    loop.known = [&volume, shift](uint64_t block) { return block >= shift && isKey(volume, block - shift); };
    loop.countKnownUnit = true;
    blockLoop(volume, loop, position);
}
