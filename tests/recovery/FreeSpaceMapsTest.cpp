/*
 * Checks the used and free flags a Volume reports for windows of forty blocks or clusters.
 * HfsBitmapMap works on a bitmap written by hand, HfsBuiltMap on whole built volumes, and FatMap
 * with FatMapDamage on images made by the FAT tools. Windows start with every flag at 1, which
 * tells flags the volume wrote as free from flags it left alone. Some tests also count device
 * reads and log lines, since a run of windows over one bitmap block or FAT should cost one read
 * and, on failure, one message.
 */
#include "FatScanSupport.h"
#include "FatToolImage.h"
#include "FixtureFiles.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "LogCapture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Flags = std::array<uint8_t, 40>;

// The starting state of each window: a 0 found afterwards was written by the call, while a 1 may
// be either a used block or an untouched flag. Flags{} is the opposite, all free.
Flags allInUse()
{
    Flags f;
    f.fill(1);
    return f;
}

// Counts lines, not occurrences: a line that holds part twice counts once.
size_t logged(const LogCapture& log, const std::string& part)
{
    const std::vector<std::string> lines = log.lines();
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
}

// An allocation bitmap in two extents of the allocation file, on a volume of one-sector
// blocks of 512 bytes: 4096 blocks a bitmap block. Bitmap blocks 0 and 1 are allocation
// blocks 1 and 2, bitmap blocks 2 to 4 allocation blocks 900 to 902.
class HfsBitmapMap : public ::testing::Test {
protected:
    // One bitmap block is 512 bytes of 8 bits.
    static constexpr uint64_t kBits = 4096;

    // 903 blocks make allocation block 902, the last of the bitmap, end exactly at the image's
    // end. The zeroed bytes mean every block starts out free.
    HfsBitmapMap() : image_(std::vector<uint8_t>(903 * 512, 0), 512)
    {
        Volume& v = image_.volume();
        v.blockSize = 1;
        v.allocationExt = {Extent(1, 2), Extent(900, 3)};
        v.totalBlocks = 5 * kBits;
    }

    // Works out the place from the fixture's fixed extents rather than through Volume, so the
    // tests do not check the lookup against itself. Block 8197 has q = 2 and remainder 5, which is
    // allocation block 900, byte 460800.
    uint64_t byteOfBlock(uint64_t block) const
    {
        const uint64_t q = block / kBits;
        const uint64_t allocationBlock = q < 2 ? 1 + q : 900 + (q - 2);
        return allocationBlock * 512 + (block % kBits) / 8;
    }
    void setUsed(uint64_t block)
    {
        // The lowest block of a byte is its highest bit: block 0 sets 0x80, block 7 sets 0x01.
        image_.device().bytes(ScannedImage::kDisk)[byteOfBlock(block)] |= uint8_t(0x80 >> (block % 8));
    }
    Flags window(uint32_t first)
    {
        Flags f = allInUse();
        image_.volume().get40BlocksUsedStatusFromBlock(first, f);
        return f;
    }

    ScannedImage image_;
};

// The result is an allocation block number and bit the position within it. Block 4 * 4096 + 5
// falls in bitmap block 4, the third block of the second extent, hence 902 and 5. Block 5 * 4096
// is the first one the five bitmap blocks do not cover, and the result is then 0.
TEST_F(HfsBitmapMap, FindsTheBitmapBlockThroughTheExtents)
{
    const Volume& v = image_.volume();
    uint32_t bit = 0;
    EXPECT_EQ(v.getAllocationBlockForBlock(2 * kBits, bit), 900u);
    EXPECT_EQ(bit, 0u);
    EXPECT_EQ(v.getAllocationBlockForBlock(4 * kBits + 5, bit), 902u);
    EXPECT_EQ(bit, 5u);
    EXPECT_EQ(v.getAllocationBlockForBlock(kBits + 9, bit), 2u);
    EXPECT_FALSE(v.getAllocationBlockForBlock(5 * kBits, bit));
}

TEST_F(HfsBitmapMap, ReadsTheBitsMostSignificantFirst)
{
    // Byte 0xA0: blocks b and b + 2 in use, the other six free.
    image_.device().bytes(ScannedImage::kDisk)[byteOfBlock(800)] = 0xA0;
    const Flags f = window(800);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 8), std::vector<uint8_t>({1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(std::all_of(f.begin() + 8, f.end(), [](uint8_t x) { return x == 0; }));
}

TEST_F(HfsBitmapMap, AWindowRunsIntoTheNextBitmapBlockInTheNextExtent)
{
    // The window's first bit is the tenth-last of bitmap block 1; the rest come from bitmap
    // block 2, the first block of the second extent.
    const uint32_t first = 3 * kBits - 10;
    // Three does not divide eight, so the pattern changes from byte to byte and a window shifted
    // by a bit or a whole byte would not match.
    for (uint64_t b = first; b < first + 40; b += 3)
        setUsed(b);
    const Flags f = window(first);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(f[i], i % 3 == 0 ? 1 : 0) << i;
}

TEST_F(HfsBitmapMap, BlocksPastTheVolumeKeepTheirFlags)
{
    // The volume now ends at block 20465 and the window starts at 20440, so 25 flags are written
    // and the last 15 keep their 1.
    image_.volume().totalBlocks = 5 * kBits - 15;
    const Flags f = window(5 * kBits - 40);
    EXPECT_TRUE(std::all_of(f.begin(), f.begin() + 25, [](uint8_t x) { return x == 0; }));
    EXPECT_TRUE(std::all_of(f.begin() + 25, f.end(), [](uint8_t x) { return x == 1; }));
    // And past the bitmap's extents.
    image_.volume().totalBlocks = 0;
    // Block 20480 would need a sixth bitmap block, which the extents do not have.
    EXPECT_EQ(window(5 * kBits), allInUse());
}

TEST_F(HfsBitmapMap, AnUnreadableBitmapBlockCountsAsFreeAndIsLoggedOnce)
{
    // Every block this bitmap block covers is marked used, so a window of zeros can only come from
    // the failed read, not from the bitmap's content.
    for (uint64_t b = 2 * kBits; b < 3 * kBits; ++b)
        setUsed(b);
    image_.device().failSector(ScannedImage::kDisk, 900, 512);
    LogCapture log;
    // Ten windows meet the same unreadable block, yet one line is logged.
    for (uint32_t first = 2 * kBits; first < 2 * kBits + 400; first += 40)
        EXPECT_EQ(window(first), Flags{}) << first;
    EXPECT_EQ(logged(log, "allocation bitmap"), 1u);
    // The block before it is read as it is.
    setUsed(kBits);
    EXPECT_EQ(window(kBits)[0], 1);
}

TEST_F(HfsBitmapMap, ARunOfWindowsReadsEachBitmapBlockOnce)
{
    // A difference is taken so that reads made while setting up do not count.
    const int before = image_.device().reads();
    // These are 204 windows. The one from 4080 to 4119 straddles both bitmap blocks, and it too
    // must not cause a third read.
    for (uint32_t first = 0; first + 40 <= 2 * kBits; first += 40)
        window(first);
    EXPECT_EQ(image_.device().reads() - before, 2);
}

// Both sizes are in bytes.
struct BuiltHfs {
    uint32_t sectorSize;
    uint32_t blockSize;
};

class HfsBuiltMap : public ::testing::TestWithParam<BuiltHfs> {};

// The map over every block of a built volume, in the carving's windows of forty: what the
// bitmap marks used is what the builder placed.
TEST_P(HfsBuiltMap, MatchesWhatTheBuilderPlaced)
{
    HfsImageBuilder b;
    b.setSectorSize(GetParam().sectorSize).setBlockSize(GetParam().blockSize).setFreeBlocks(9'000);
    std::vector<HfsImageBuilder::EntryId> files;
    auto docs = b.addFolder(HfsImageBuilder::root, "Docs");
    // The extra byte spills into one more block, so each file has one block more than it has
    // fragments: with 512-byte blocks, i = 2 gives 1537 bytes, four blocks in three fragments.
    for (int i = 0; i < 30; ++i)
        files.push_back(b.addFile(docs, "f" + std::to_string(i),
            testBytes(size_t(i % 3 + 1) * GetParam().blockSize + 1, uint8_t(i)), {.dataFragments = uint32_t(1 + i % 3)}));
    std::vector<uint8_t> bytes;
    const HfsImageLayout layout = b.build(bytes);
    ScannedImage image(std::move(bytes), GetParam().sectorSize);
    Volume& v = image.volume();
    // The window lookup needs allocationExt, which must be filled from the volume's own structures
    // first; the assertion stops the test if it was not.
    v.fillVIB();
    v.checkAllocationFile();
    ASSERT_FALSE(v.allocationExt.empty());

    std::vector<uint8_t> used(layout.totalBlocks, 0);
    for (uint32_t first = 0; first < layout.totalBlocks; first += 40) {
        Flags f = allInUse();
        v.get40BlocksUsedStatusFromBlock(first, f);
        // The last window can run past the volume, and those flags have no place in used.
        for (uint32_t i = 0; i < 40 && first + i < layout.totalBlocks; ++i)
            used[first + i] = f[i];
    }
    // The count alone would pass if the right number of blocks were marked in the wrong places, so
    // the files' extents are checked block by block as well.
    EXPECT_EQ(std::count(used.begin(), used.end(), 0), layout.freeBlocks);
    for (HfsImageBuilder::EntryId id : files)
        for (const HfsExtent& x : layout.entries[id].data.extents)
            for (uint32_t k = 0; k < x.blockCount; ++k)
                EXPECT_EQ(used[x.startBlock + k], 1) << x.startBlock + k;
}

INSTANTIATE_TEST_SUITE_P(Sectors, HfsBuiltMap, ::testing::Values(BuiltHfs{512, 512}, BuiltHfs{4096, 4096}));

// The parameter is the FAT width in bits: 12, 16 or 32.
class FatMap : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // Skipping here returns from SetUp and keeps the test body from running, so the tests may
        // dereference image_ and layout_ unchecked.
        if (std::string missing = FatToolImage::missingTools(); !missing.empty())
            GTEST_SKIP() << "needs " << missing;
        const int bits = GetParam();
        // The FAT type follows from the number of clusters, FAT12 below 4085 and FAT32 from 65525,
        // so each width needs its own image size. In 512-byte sectors, 36 MiB is 73728, 4 MiB is
        // 8192 and 1 MiB is 2048.
        image_.emplace(dir_.file("fat.img"), bits, 512, 1, bits == 32 ? 36 << 20 : bits == 16 ? 4 << 20 : 1 << 20);
        image_->copyFiles("", {{"A.BIN", testBytes(3000, 1)}, {"B.BIN", testBytes(5000, 2)}, {"C.TXT", testBytes(10, 3)}});
        image_->makeFolder("DIR");
        image_->copyFile("DIR/D.BIN", testBytes(20'000, 4));
        // Deleted last, so that no later copy can take the clusters it frees.
        image_->deleteFile("B.BIN");
        layout_.emplace(*image_);
    }

    // Every cluster's flag, windows of forty from cluster 2 on.
    std::vector<uint8_t> map(Volume& v) const
    {
        const FatGeometry& g = layout_->geometry();
        // The index is the cluster number itself. Entries 0 and 1 stand for no cluster and stay 1.
        std::vector<uint8_t> used(size_t(g.highestCluster()) + 1, 1);
        for (uint32_t first = 2; first <= g.highestCluster(); first += 40) {
            Flags f = allInUse();
            v.get40BlocksUsedStatusOfFATFromBlock(first, f);
            for (uint32_t i = 0; i < 40 && first + i <= g.highestCluster(); ++i)
                used[first + i] = f[i];
        }
        return used;
    }

    TempDir dir_;
    std::optional<FatToolImage> image_;
    // Holds a reference to the object in image_, so it is declared after it and destroyed before
    // it.
    std::optional<FatImageLayout> layout_;
};

// The map agrees with the free space mtools counts, and every cluster of a file is in use.
TEST_P(FatMap, AgreesWithTheToolsFreeSpace)
{
    ScannedImage scanned(image_->path(), 512, image_->content());
    ASSERT_TRUE(scanned.scanFat());
    const std::vector<uint8_t> used = map(scanned.volume());
    // Skips indexes 0 and 1, which are not clusters.
    const uint64_t free = uint64_t(std::count(used.begin() + 2, used.end(), 0));
    EXPECT_EQ(free * layout_->geometry().clusterBytes(), image_->bytesFree());
    // The scan's extents count blocks from 0 while clusters count from 2, so block 0 of an extent
    // is looked up at used[2].
    for (const char* path : {"A       .BIN", "C       .TXT", "DIR     /D       .BIN"})
        for (const ExtP* x = scanned.find(path)->dataExtList; x; x = x->next)
            for (uint32_t k = 0; k < x->blockCount; ++k)
                EXPECT_EQ(used[x->startBlock + k + 2], 1) << path;
}

TEST_P(FatMap, ClustersOutsideTheVolumeKeepTheirFlags)
{
    ScannedImage scanned(image_->path(), 512, image_->content());
    const uint32_t highest = layout_->geometry().highestCluster();
    Flags f = allInUse();
    // Ten clusters remain from highest - 9 to highest, and they are free; the other thirty flags
    // lie past the volume.
    scanned.volume().get40BlocksUsedStatusOfFATFromBlock(highest - 9, f);
    EXPECT_TRUE(std::all_of(f.begin(), f.begin() + 10, [](uint8_t x) { return x == 0; }));
    EXPECT_TRUE(std::all_of(f.begin() + 10, f.end(), [](uint8_t x) { return x == 1; }));
    // Refilled because the call above wrote zeros into it.
    f = allInUse();
    scanned.volume().get40BlocksUsedStatusOfFATFromBlock(0, f);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[1], 1);
}

// A resumed raw search runs no FAT scan: the map takes the geometry from the boot sector.
TEST_P(FatMap, NeedsNoScanBeforeIt)
{
    ScannedImage scanned(image_->path(), 512, image_->content());
    ScannedImage fresh(image_->path(), 512, image_->content());
    ASSERT_TRUE(scanned.scanFat());
    EXPECT_EQ(map(fresh.volume()), map(scanned.volume()));
}

INSTANTIATE_TEST_SUITE_P(Types, FatMap, ::testing::Values(12, 16, 32),
    [](const auto& info) { return "FAT" + std::to_string(info.param); });

// A suite of its own, so that these tests are instantiated for FAT32 alone while sharing FatMap's
// setup.
class FatMapDamage : public FatMap {};

TEST_P(FatMapDamage, Fat32EntriesAreMaskedTo28Bits)
{
    const uint32_t cluster = layout_->geometry().highestCluster() - 5;
    // Only the top four bits are set. They are not part of a FAT32 cluster value, so the entry
    // still reads as 0, a free cluster.
    layout_->setFatEntry(cluster, 0xF0000000);
    ScannedImage scanned(image_->path(), 512, image_->content());
    Flags f = allInUse();
    scanned.volume().get40BlocksUsedStatusOfFATFromBlock(cluster, f);
    EXPECT_EQ(f[0], 0);
}

TEST_P(FatMapDamage, AnUnreadableFatCountsAsFreeAndIsLoggedOnce)
{
    // Built from the image's bytes instead of its path, with a device whose reads can be made to
    // fail.
    ScannedImage scanned(FixtureFiles::readAll(image_->path()), 512, 0, image_->content());
    // Run before the failure is planted, so the health check itself meets a readable FAT.
    ASSERT_TRUE(scanned.volume().checkFATFileSystemHealthy());
    scanned.device().failBytes(ScannedImage::kDisk, layout_->fatEntryByte(2), 4);
    LogCapture log;
    // Just the four bytes of cluster 2's entry fail, yet all ten windows, up to cluster 401, come
    // back free, even for clusters that files occupy.
    for (uint32_t first = 2; first < 400; first += 40) {
        Flags f = allInUse();
        scanned.volume().get40BlocksUsedStatusOfFATFromBlock(first, f);
        EXPECT_EQ(f, Flags{}) << first;
    }
    EXPECT_EQ(logged(log, "FAT of"), 1u);
}

TEST_P(FatMapDamage, ARunOfWindowsReadsTheFatOnce)
{
    ScannedImage scanned(FixtureFiles::readAll(image_->path()), 512, 0, image_->content());
    ASSERT_TRUE(scanned.volume().checkFATFileSystemHealthy());
    // Taken after the health check, whose own reads must not count.
    const int before = scanned.device().reads();
    // The 25 windows reach cluster 1001, whose entry ends at byte 4008 of the FAT.
    for (uint32_t first = 2; first < 1000; first += 40) {
        Flags f = allInUse();
        scanned.volume().get40BlocksUsedStatusOfFATFromBlock(first, f);
    }
    EXPECT_EQ(scanned.device().reads() - before, 1);
}

TEST_P(FatMapDamage, ARefusedBootSectorLeavesEveryClusterFree)
{
    // Byte 13 of the boot sector is the sectors per cluster, which must be a power of two, so 3
    // gets it refused. SetUp has already built layout_, whose constructor would throw on such a
    // sector.
    image_->patch(13, {3});
    ScannedImage scanned(image_->path(), 512, image_->content());
    LogCapture log;
    for (uint32_t first = 2; first < 200; first += 40) {
        Flags f = allInUse();
        scanned.volume().get40BlocksUsedStatusOfFATFromBlock(first, f);
        EXPECT_EQ(f, Flags{});
    }
    EXPECT_EQ(logged(log, "boot sector"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Fat32, FatMapDamage, ::testing::Values(32), [](const auto&) { return std::string("FAT32"); });

} // namespace
