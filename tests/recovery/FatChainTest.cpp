#include "BTreeTableClassUInt32.h"
#include "BigEndianBytes.h"
#include "FatBootSectorImage.h"
#include "FatScanSupport.h"
#include "FatTable.h"
#include "HfsScanSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using B = BigEndianBytes;
using Type = FatGeometry::Type;

// A FAT volume made in memory from a boot sector of the geometry tests: FAT entries and root
// entries set one by one, everything else zero.
struct SyntheticFat {
    explicit SyntheticFat(Type type)
    {
        FatBootSectorImage boot = type == Type::Fat12 ? FatBootSectorImage::fat12() : FatBootSectorImage::fat16();
        if (type == Type::Fat32) {
            // A small FAT32 layout: one FAT sector of 126 entries, 100 clusters of 8 sectors.
            boot = FatBootSectorImage::fat32();
            boot.fields.fatSize32 = 1;
            boot.fields.totalSectors32 = 32 + 2 + 8 * 100;
        }
        bytes = boot.bytes();
        if (type == Type::Fat32)
            B::putLE32(bytes, 44, 2);
        const uint64_t total = boot.fields.totalSectors16 ? boot.fields.totalSectors16 : boot.fields.totalSectors32;
        bytes.resize(total * 512, 0);
        g = *FatGeometry::fromBootSector(bytes, type, 512, total);
        content = type == Type::Fat12 ? "FAT12" : type == Type::Fat16 ? "FAT16" : "FAT32";
        if (type == Type::Fat32)
            setEntry(2, 0x0FFFFFFF); // the root folder's one cluster
    }

    void setEntry(uint32_t cluster, uint32_t value)
    {
        const uint64_t at = uint64_t(g.reservedSectors) * 512 + g.entryOffset(cluster);
        putFatEntry(g.type, std::span(bytes).subspan(at), cluster, value);
    }
    void chain(std::initializer_list<uint32_t> clusters, uint32_t end)
    {
        const std::vector<uint32_t> c(clusters);
        for (size_t i = 0; i < c.size(); ++i)
            setEntry(c[i], i + 1 < c.size() ? c[i + 1] : end);
    }
    // Entry index of the root directory.
    void rootEntry(size_t index, const char* name11, uint32_t firstCluster, uint32_t size, uint8_t attributes = 0x20)
    {
        const uint64_t root = g.type == Type::Fat32 ? g.clusterSector(g.rootCluster) : g.rootDirectoryStart;
        const uint64_t at = root * 512 + index * 32;
        std::memcpy(&bytes[at], name11, 11);
        bytes[at + 11] = attributes;
        B::putLE16(bytes, at + 20, uint16_t(firstCluster >> 16));
        B::putLE16(bytes, at + 26, uint16_t(firstCluster));
        B::putLE32(bytes, at + 28, size);
    }

    std::vector<uint8_t> bytes;
    FatGeometry g;
    std::string content;
};

std::vector<HfsExtent> extentsOf(const NewDir* node)
{
    std::vector<HfsExtent> out;
    for (const ExtP* x = node->dataExtList; x; x = x->next)
        out.push_back({uint32_t(x->startBlock), x->blockCount});
    return out;
}

using Chain = std::vector<uint32_t>;

TEST(FatChains, FollowTheFatOfEachType)
{
    SyntheticFat fat16(Type::Fat16);
    fat16.chain({5, 6}, 0xFFFF);
    fat16.setEntry(9, 0);
    SyntheticFat fat12(Type::Fat12);
    fat12.chain({3, 4, 5}, 0xFFF);
    SyntheticFat fat32(Type::Fat32);
    fat32.setEntry(5, 0xF0000006); // the top four bits are not part of the entry
    fat32.setEntry(6, 0x0FFFFFFF);

    ScannedImage image16(fat16.bytes, 512, 0, fat16.content);
    ASSERT_TRUE(image16.volume().checkFATFileSystemHealthy());
    EXPECT_EQ(image16.volume().storeClusterDetailsOfFolder(5), Chain({6, 0xFFFF}));
    EXPECT_EQ(image16.volume().storeClusterDetailsOfFolder(9), Chain({0xFFFF}));
    EXPECT_EQ(image16.volume().storeClusterDetailsOfFolder(0), Chain({0x0FFFFFFF}));
    ScannedImage image12(fat12.bytes, 512, 0, fat12.content);
    ASSERT_TRUE(image12.volume().checkFATFileSystemHealthy());
    EXPECT_EQ(image12.volume().storeClusterDetailsOfFolder(3), Chain({4, 5, 0xFFF}));
    ScannedImage image32(fat32.bytes, 512, 0, fat32.content);
    ASSERT_TRUE(image32.volume().checkFATFileSystemHealthy());
    EXPECT_EQ(image32.volume().storeClusterDetailsOfFolder(5), Chain({6, 0x0FFFFFFF}));
}

TEST(FatChains, EndWhereTheFatLeavesTheVolume)
{
    SyntheticFat fat(Type::Fat16);
    const uint32_t past = fat.g.highestCluster() + 1;
    fat.chain({5, 6, 7}, past); // past the clusters, below the end marks
    fat.chain({20, 21}, 1);
    fat.chain({30, 31, 32}, 30); // a loop
    ScannedImage image(fat.bytes, 512, 0, fat.content);
    Volume& v = image.volume();
    ASSERT_TRUE(v.checkFATFileSystemHealthy());
    EXPECT_EQ(v.storeClusterDetailsOfFolder(5), Chain({6, 7, 0xFFFF}));
    EXPECT_EQ(v.storeClusterDetailsOfFolder(20), Chain({21, 0xFFFF}));
    EXPECT_EQ(v.storeClusterDetailsOfFolder(30), Chain({31, 32, 0xFFFF}));
    EXPECT_EQ(v.storeClusterDetailsOfFolder(past), Chain({0x0FFFFFFF}));

    // Without the loop test a chain stops at its limit.
    FatTable table(v, 0, *v.fatGeometry);
    std::optional<FatTable::Chain> looped = table.chain(30, 7, false);
    ASSERT_TRUE(looped);
    EXPECT_EQ(looped->clusters, Chain({31, 32, 30, 31, 32, 30, 31}));
}

TEST(FatChains, StopRequestClosesTheChain)
{
    SyntheticFat fat(Type::Fat16);
    fat.chain({5, 6, 7}, 0xFFFF);
    ScannedImage image(fat.bytes, 512, 0, fat.content);
    Volume& v = image.volume();
    ASSERT_TRUE(v.checkFATFileSystemHealthy());
    v.stopTreeThread = true;
    EXPECT_EQ(v.storeClusterDetailsOfFolder(5), Chain({0x0FFFFFFF}));
    v.stopTreeThread = false;
}

TEST(FatChains, ReadTheFatAWindowAtATimeAndNeverTakeAFailedOne)
{
    SyntheticFat fat(Type::Fat16);
    // Clusters 2 to 6000: 12,000 bytes of FAT, two windows of 8192 bytes.
    for (uint32_t c = 2; c < 6000; ++c)
        fat.setEntry(c, c + 1);
    fat.setEntry(6000, 0xFFFF);
    ScannedImage image(fat.bytes, 512, 0, fat.content);
    Volume& v = image.volume();
    ASSERT_TRUE(v.checkFATFileSystemHealthy());
    FatTable table(v, 0, *v.fatGeometry);
    std::optional<FatTable::Chain> chain = table.chain(2, 10'000, true);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->clusters.size(), 5998u);
    EXPECT_EQ(chain->endValue, 0xFFFFu);
    EXPECT_EQ(table.reads(), 2u);

    // A FAT sector that cannot be read gives no chain, and its window's entries are not taken
    // from the window read before it.
    image.device().failSector(ScannedImage::kDisk, fat.g.reservedSectors + 20, 512);
    FatTable failing(v, 0, *v.fatGeometry);
    EXPECT_FALSE(failing.chain(3, 10'000, false));
    const uint64_t reads = failing.reads();
    EXPECT_FALSE(failing.entry(4500));
    EXPECT_EQ(failing.reads(), reads);
    EXPECT_EQ(failing.entry(3), 4u);
}

// A file's extents: one a cluster of its chain, then what the size needs more taken as
// following the last cluster.
TEST(FatChains, FileExtentsFollowTheChainThenRunOn)
{
    SyntheticFat fat(Type::Fat16); // 2048-byte clusters
    fat.chain({5, 6}, 0xFFFF);
    fat.rootEntry(0, "LIVE    BIN", 5, 10'000);
    fat.rootEntry(1, "\xE5" "ONE    BIN", 9, 5'000); // deleted: its FAT entry is 0
    fat.rootEntry(2, "EMPTY   TXT", 0, 0);
    fat.rootEntry(3, "NOWHERE BIN", 0, 100); // a size without a cluster: nothing to read
    const uint32_t last = fat.g.highestCluster();
    fat.rootEntry(4, "TAIL    BIN", last - 1, 5 * 2048); // runs into the end of the volume
    ScannedImage image(fat.bytes, 512, 0, fat.content);
    ASSERT_TRUE(image.scanFat());

    const NewDir* live = image.find("LIVE    .BIN");
    ASSERT_TRUE(live);
    EXPECT_EQ(extentsOf(live), std::vector<HfsExtent>({{3, 1}, {4, 1}, {5, 3}}));
    EXPECT_EQ(live->sectorsPerBlock, 4u);
    EXPECT_EQ(live->blocksStartsAtSector, fat.g.dataStart);
    const NewDir* gone = image.find(" ONE    .BIN");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->deleted, 1);
    EXPECT_EQ(extentsOf(gone), std::vector<HfsExtent>({{7, 1}, {8, 2}}));
    EXPECT_TRUE(extentsOf(image.find("EMPTY   .TXT")).empty());
    EXPECT_TRUE(extentsOf(image.find("NOWHERE .BIN")).empty());
    EXPECT_EQ(extentsOf(image.find("TAIL    .BIN")), std::vector<HfsExtent>({{last - 3, 1}, {last - 2, 1}}));

    // Every file's first cluster is kept for the raw search, the empty file's 0 included.
    Volume& v = image.volume();
    for (uint32_t c : {5u, 9u, 0u, last - 1})
        EXPECT_TRUE(v.btreeFirstFileBlock->retrieveKeyField(c)) << c;
    // Identifiers count the files: a file the count after it, a folder the count as it stands.
    EXPECT_EQ(live->fileID, 1u);
    EXPECT_EQ(gone->fileID, 2u);
    EXPECT_EQ(live->parentID, 2u);
    EXPECT_EQ(v.fileCount, 5u);
    EXPECT_EQ(v.dataSize, 10'000u + 5'000 + 100 + 5 * 2048);
}

TEST(FatChains, FatTwelveRootRegionEndsWithItsSectors)
{
    SyntheticFat fat(Type::Fat12);
    // Every one of the 224 root entries used: the walk stops at the region's end, not in
    // the clusters after it.
    for (size_t i = 0; i < 224; ++i)
        fat.rootEntry(i, ("F" + std::to_string(1000 + i) + "   DAT").c_str(), 0, 0);
    const uint64_t after = (uint64_t(fat.g.rootDirectoryStart) + fat.g.rootDirectorySectors) * 512;
    std::memcpy(&fat.bytes[after], "BEYOND  DAT", 11);
    fat.bytes[after + 11] = 0x20;
    ScannedImage image(fat.bytes, 512, 0, fat.content);
    ASSERT_TRUE(image.scanFat());
    EXPECT_EQ(image.volume().fileCount, 224u);
    EXPECT_FALSE(image.find("BEYOND  .DAT"));
}

} // namespace
