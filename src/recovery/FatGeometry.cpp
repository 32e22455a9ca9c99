/*
 * Turns a boot sector into bounded sector positions and cluster numbers, and knows how each FAT
 * type stores its entries. The boot sector's fields are tested first, then the areas are laid out
 * one after another: reserved sectors, FATs, root region, data. The cluster count comes last,
 * because it depends on where the data begins and on what one FAT can hold. FatTable relies on
 * that count: a number that passes isCluster has its whole entry inside the FAT.
 */
#include "FatGeometry.h"

#include "ByteReaders.h"
#include "FatBootSector.h"

#include <algorithm>

namespace {

// What sets the three types apart in their FAT entries: the highest cluster number (the
// values above are marks), the first value that ends a chain, and the end value chains
// close with.
struct TypeMarks {
    uint32_t highestCluster;
    uint32_t firstEndMark;
    uint32_t endValue;
};

// A value between highestCluster and firstEndMark, such as 0xFF7 on FAT12, is neither a cluster
// nor an end mark; FatTable::chain stops there and closes with endValue.
TypeMarks marksOf(FatGeometry::Type type)
{
    switch (type) {
    case FatGeometry::Type::Fat12: return {0xFF6, 0xFF9, 0xFFF};
    case FatGeometry::Type::Fat16: return {0xFFF6, 0xFFF9, 0xFFFF};
    case FatGeometry::Type::Fat32: break;
    }
    return {0x0FFFFFF6, 0x0FFFFFF9, 0x0FFFFFFF};
}

// Clusters 0 to the result − 1 have their whole entry inside a FAT of fatBytes bytes.
uint64_t entriesInFat(FatGeometry::Type type, uint64_t fatBytes)
{
    const uint32_t width = FatGeometry::entryBytes(type);
    if (type != FatGeometry::Type::Fat12)
        return fatBytes / width;
    // A FAT12 entry takes 12 bits but is read as two bytes, so the estimate starts high and steps
    // down until the last entry's second byte fits. With 512 bytes it starts at 342; entry 341
    // would need bytes 511 and 512, so the result is 341.
    uint64_t n = fatBytes * 2 / 3 + 1;
    while (n > 0 && FatGeometry::entryOffset(type, n - 1) + width > fatBytes)
        --n;
    return n;
}

bool isPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

std::optional<FatGeometry::Type> FatGeometry::typeOf(std::string_view volumeContent)
{
    if (volumeContent == "FAT12")
        return Type::Fat12;
    if (volumeContent == "FAT16")
        return Type::Fat16;
    if (volumeContent == "FAT32")
        return Type::Fat32;
    return std::nullopt;
}

std::optional<FatGeometry> FatGeometry::fromBootSector(std::span<const uint8_t> boot, Type type,
    uint32_t bytesPerSector, uint64_t volumeSectors)
{
    // The size test has to come before the fixed offsets up to 511 are read, and a zero sector
    // size would divide by zero below.
    if (boot.size() < 512 || bytesPerSector == 0)
        return std::nullopt;
    const bool jump = boot[0] == 0xE9 || (boot[0] == 0xEB && boot[2] == 0x90);
    if (!jump || boot[510] != 0x55 || boot[511] != 0xAA)
        return std::nullopt;
    const FatBootSector f = FatBootSector::read(boot);
    if ((f.bytesPerSector & 0x1FF) != 0 || !isPowerOfTwo(f.sectorsPerCluster) || f.sectorsPerCluster > 128
        || uint64_t(f.sectorsPerCluster) * bytesPerSector > 65536 || f.numberOfFATs != 2)
        return std::nullopt;

    FatGeometry g;
    g.type = type;
    g.bytesPerSector = bytesPerSector;
    g.sectorsPerCluster = f.sectorsPerCluster;
    g.reservedSectors = f.reservedSectors;
    g.numberOfFats = f.numberOfFATs;
    g.fatSectors = f.fatSize16 ? f.fatSize16 : f.fatSize32;
    g.mediaDescriptor = uint8_t(f.mediaDescriptor);
    if (g.fatSectors == 0)
        return std::nullopt;
    // A root entry takes 32 bytes, and a partly filled last sector counts as a whole one: 513
    // entries on 512-byte sectors need 33 sectors.
    const uint64_t rootSectors
        = type == Type::Fat32 ? 0 : (uint64_t(f.rootEntries) * 32 + bytesPerSector - 1) / bytesPerSector;
    const uint64_t rootStart = uint64_t(g.reservedSectors) + uint64_t(g.numberOfFats) * g.fatSectors;
    const uint64_t dataStart = rootStart + rootSectors;

    // The boot sector's own count, within what the medium holds.
    uint64_t total = f.totalSectors16 ? f.totalSectors16 : f.totalSectors32;
    // A volumeSectors of 0 sets no bound, so the boot sector's count then stands; if both are 0,
    // total is 0 and the next test refuses the volume.
    if (total == 0 || (volumeSectors != 0 && volumeSectors < total))
        total = std::min<uint64_t>(volumeSectors, UINT32_MAX); // the most a FAT volume can count
    // One whole cluster must fit. This also keeps total - dataStart from wrapping and the casts to
    // 32 bits from losing anything.
    if (dataStart > UINT32_MAX || dataStart + g.sectorsPerCluster > total)
        return std::nullopt;
    g.rootDirectoryStart = uint32_t(rootStart);
    g.rootDirectorySectors = uint32_t(rootSectors);
    g.dataStart = uint32_t(dataStart);

    const uint64_t inData = (total - dataStart) / g.sectorsPerCluster;
    const uint64_t inFat = entriesInFat(type, uint64_t(g.fatSectors) * bytesPerSector);
    const uint64_t byType = marksOf(type).highestCluster - 1;
    // Entries 0 and 1 belong to no cluster, hence the 2 taken off. On FAT16 with 512-byte sectors,
    // a FAT of 32 sectors holds 8192 entries; if the data area has room for 9975 clusters, the
    // count is still 8190 and the highest cluster 8191.
    const uint64_t count = std::min({inData, inFat >= 2 ? inFat - 2 : 0, byType});
    if (count == 0)
        return std::nullopt;
    g.clusterCount = uint32_t(count);
    if (type == Type::Fat32) {
        g.rootCluster = f.rootCluster;
        // isCluster works from clusterCount, so this test must follow its assignment.
        if (!g.isCluster(g.rootCluster))
            return std::nullopt;
    }
    return g;
}

uint64_t FatGeometry::entryOffset(Type type, uint64_t cluster)
{
    switch (type) {
    case Type::Fat12: return cluster + cluster / 2;
    case Type::Fat16: return 2 * cluster;
    case Type::Fat32: return 4 * cluster;
    }
    return 0;
}

uint32_t FatGeometry::entryValue(Type type, const uint8_t* at, uint64_t cluster)
{
    switch (type) {
    // Two FAT12 entries share three bytes: cluster 2 starts at byte 3 and cluster 3 at byte 4. If
    // the two bytes read give 0x1234, an even cluster's value is 0x234 and an odd one's 0x123.
    case Type::Fat12: return cluster % 2 ? readLE16(at) >> 4 : readLE16(at) & 0xFFF;
    case Type::Fat16: return readLE16(at);
    case Type::Fat32: return readLE32(at) & 0x0FFFFFFF;
    }
    return 0;
}

uint32_t FatGeometry::endValue() const
{
    return marksOf(type).endValue;
}

uint32_t FatGeometry::firstEndMark() const
{
    return marksOf(type).firstEndMark;
}
