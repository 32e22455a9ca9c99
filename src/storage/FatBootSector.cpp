/*
 * Picks the size fields out of a FAT boot sector and derives the FAT type from the number of data
 * clusters they leave.
 */
#include "FatBootSector.h"

#include "ByteReaders.h"

FatBootSector FatBootSector::read(std::span<const uint8_t> sector)
{
    FatBootSector f;
    f.bytesPerSector = twoByteRead(sector, 11, 1);
    f.sectorsPerCluster = sector.size() > 13 ? sector[13] : 0;
    f.reservedSectors = twoByteRead(sector, 14, 1);
    f.numberOfFATs = sector.size() > 16 ? sector[16] : 0;
    f.rootEntries = twoByteRead(sector, 17, 1);
    f.totalSectors16 = twoByteRead(sector, 19, 1);
    f.fatSize16 = twoByteRead(sector, 22, 1);
    f.totalSectors32 = fourByteRead(sector, 32, 3);
    f.fatSize32 = fourByteRead(sector, 36, 3);
    f.mediaDescriptor = sector.size() > 21 ? sector[21] : 0;
    f.rootCluster = fourByteRead(sector, 44, 3);
    return f;
}

std::string FatBootSector::fatType() const
{
    // Both are divisors below.
    if (bytesPerSector == 0 || sectorsPerCluster == 0)
        return "-";
    // Rounded up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes.
    uint64_t rootSectors = (uint64_t(rootEntries) * 32 + bytesPerSector - 1) / bytesPerSector;
    // The 16-bit fields win unless they are 0; then the 32-bit ones count.
    uint64_t total = totalSectors16 ? totalSectors16 : totalSectors32;
    uint64_t fatSize = fatSize16 ? fatSize16 : fatSize32;
    // In 64 bits: 255 FATs of 2^32 sectors overflow 32, and an overhead at or past the
    // total would wrap into a huge cluster count.
    uint64_t overhead = reservedSectors + numberOfFATs * fatSize + rootSectors;
    if (overhead >= total)
        return "-";
    // A volume of 2880 sectors with 1 reserved, two FATs of 9 and 224 root entries has 33 sectors
    // of overhead; at one sector per cluster, 2847 clusters make it FAT12.
    uint64_t clusters = (total - overhead) / sectorsPerCluster;
    if (clusters < 4085)
        return "FAT12";
    if (clusters < 65525)
        return "FAT16";
    return "FAT32";
}
