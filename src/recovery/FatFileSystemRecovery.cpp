/*
 * Decides whether a volume's boot sector and FATs can carry a directory scan, and runs that scan.
 * The check clears the Volume's geometry first and stores a new one only after every test has
 * passed, so a refusal leaves fatGeometry empty. The scan builds on that result: it takes the
 * geometry back from the Volume, zeroes the counters and lets the directory walk fill the tree
 * under dirRoot.
 */
#include "FatFileSystemRecovery.h"

#include "AlertRequest.h"
#include "ControllerServices.h"
#include "FatDirectoryWalk.h"
#include "ScanProgress.h"
#include "Volume.h"

namespace {

// The first byte of one sector, or nullopt when it cannot be read.
std::optional<uint8_t> firstByte(const Volume& v, uint64_t sector)
{
    std::vector<uint8_t> buffer(v.u32BytesInSector, 0);
    if (!v.readSector(sector, 1, buffer))
        return std::nullopt;
    return buffer[0];
}

} // namespace

bool FatFileSystemRecovery::checkFATFileSystemHealthy()
{
    v_.fatGeometry.reset();
    v_.u32RootDirectorySectors = 0;
    const std::optional<FatGeometry::Type> type = FatGeometry::typeOf(v_.volumeContent);
    const uint32_t bps = v_.u32BytesInSector;
    if (!type || !DeviceReads::isValidSectorSize(bps))
        return false;
    // The boot sector alone: a bad sector among the reserved ones or the FAT after it must
    // not make the boot sector unreadable.
    std::vector<uint8_t> boot(bps, 0);
    if (!v_.readSector(v_.HPlusVolStart, 1, boot))
        return false;
    const std::optional<FatGeometry> g = FatGeometry::fromBootSector(boot, *type, bps, v_.sizeInSect);
    if (!g)
        return false;

    const uint64_t firstFat = v_.HPlusVolStart + g->reservedSectors;
    const std::optional<uint8_t> first = firstByte(v_, firstFat);
    if (!first)
        return false;
    // A FAT's first byte repeats the boot sector's media descriptor, for example 0xF8 in both. The
    // second FAT begins fatSectors after the first and is consulted only when the first disagrees;
    // a byte that cannot be read there is nullopt, which compares unequal and so refuses the
    // volume.
    v_.bFATOneIsHealthy = *first == g->mediaDescriptor;
    if (!v_.bFATOneIsHealthy && firstByte(v_, firstFat + g->fatSectors) != g->mediaDescriptor)
        return false;

    v_.fatGeometry = g;
    v_.u8SectorPerCluster = uint8_t(g->sectorsPerCluster);
    v_.blockSize = int32_t(g->sectorsPerCluster);
    v_.u16ReservedSectorCount = uint16_t(g->reservedSectors);
    v_.u16NumberOfFats = uint16_t(g->numberOfFats);
    v_.u32FATSize = g->fatSectors;
    v_.u32RootDirectorySectors = g->rootDirectorySectors;
    return true;
}

bool FatFileSystemRecovery::startFATFileSystemRecovery()
{
    if (!v_.dirRoot)
        return false;
    const bool healthy = checkFATFileSystemHealthy();
    // From here the timer is running, so both ways out below have to invalidate it.
    ScanProgress::setUpTimer();
    if (!healthy) {
        ArrayRef alert = AlertRequest::make("!Volume corrupted",
            "File system based recovery not possible. Recommend for Advanced scan or Signature Search", {"OK"});
        ControllerServices::perform([alert](ControllerServices& c) { c.runAlertPanel(alert); }, true);
        ScanProgress::invalidateTimer();
        return false;
    }
    // A passed check has set fatGeometry, so it can be dereferenced here.
    const FatGeometry& g = *v_.fatGeometry;
    v_.fileCount = v_.folderCount = v_.entryCount = 0;
    v_.dataSize = 0;
    // Both count from the volume's boot sector, as the geometry does, without HPlusVolStart.
    v_.u32RootDirectoryStart = g.rootDirectoryStart;
    v_.blocksStartsAtSector = g.dataStart;

    FatDirectoryWalk walk(v_, g);
    const bool walked = walk.walkRoot(v_.dirRoot);
    ScanProgress::invalidateTimer();
    return walked;
}
