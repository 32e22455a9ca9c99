/*
 * Computes the cluster count straight from the raw boot sector bytes and names the FAT type by it.
 */
#include "FatFileSystemDetermination.h"

#include "ByteReaders.h"

std::string FatFileSystemDetermination::fatFileSystemDetermination(std::span<const uint8_t> bootSector)
{
    // A short span reads as 0, so a cut-off sector ends in "-" instead of reading past its end.
    auto byteAt = [&](size_t i) -> uint32_t { return i < bootSector.size() ? bootSector[i] : 0; };
    uint64_t bytesPerSector = twoByteRead(bootSector, 11, 1);
    uint64_t sectorsPerCluster = byteAt(13);
    if (bytesPerSector == 0 || sectorsPerCluster == 0)
        return "-";
    uint64_t reserved = twoByteRead(bootSector, 14, 1);
    uint64_t fats = byteAt(16);
    uint64_t rootEntries = twoByteRead(bootSector, 17, 1);
    uint64_t total = twoByteRead(bootSector, 19, 1);
    if (total == 0)
        total = fourByteRead(bootSector, 32, 3);
    uint64_t fatSize = twoByteRead(bootSector, 22, 1);
    if (fatSize == 0)
        fatSize = fourByteRead(bootSector, 36, 3);

    // A started sector counts whole: 500 entries take 16000 bytes, thus 32 sectors of 512.
    uint64_t rootSectors = (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    // Formed in 64 bits: an overhead past the total would wrap into a huge count and pass
    // a damaged sector for FAT32.
    uint64_t overhead = reserved + fats * fatSize + rootSectors;
    if (overhead >= total)
        return "-";
    // With 204800 sectors, 433 of them overhead, and 4 per cluster, 51091 clusters result: FAT16.
    // A partial cluster is dropped.
    uint64_t clusters = (total - overhead) / sectorsPerCluster;
    if (clusters < 4085)
        return "FAT12";
    if (clusters < 65525)
        return "FAT16";
    return "FAT32";
}
