/*
 * Checks how a FAT scan ends on a damaged FAT16 image, and how often the scan opens its device.
 * The fixture builds a small volume with the FAT tools; a test then patches its boot sector, FAT
 * or directory entries, or makes byte ranges of a copy in memory unreadable. Patches have to come
 * before scan() or inMemory(), because scan() walks the volume at once and inMemory() copies the
 * file's bytes when called. The nodes, extents, file bytes and alerts are then compared with what
 * can still be reached.
 */
#include "AlertRequest.h"
#include "CountedPosixDevice.h"
#include "DeviceReadSession.h"
#include "FatScanSupport.h"
#include "FatToolImage.h"
#include "FixtureFiles.h"
#include "HfsScanSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A FAT16 volume of one-sector clusters made by the tools, patched by each test; every
// damage must end the scan cleanly with what can still be read.
class FatDamage : public ::testing::Test {
protected:
    static constexpr uint32_t kCluster = 512;

    void SetUp() override
    {
        // A skip here also keeps the test body from running, so the bodies can use image_ and
        // layout_ without testing them.
        if (std::string missing = FatToolImage::missingTools(); !missing.empty())
            GTEST_SKIP() << "needs " << missing;
        image_.emplace(dir_.file("fat.img"), 16, 512, 1, 4 << 20);
        FatToolImage& image = *image_;
        // The filler first, so that the other files' FAT entries lie past the FAT's first sector.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> root = {{"FILLER.BIN", testBytes(300 * kCluster, 0)},
            {"KEEP.TXT", testBytes(100, 1)},
            {"LOOP.BIN", testBytes(3 * kCluster, 2)}, {"PAST.BIN", testBytes(3 * kCluster, 3)},
            {"AT0.TXT", testBytes(100, 4)}, {"AT1.TXT", testBytes(100, 5)}, {"AT24.TXT", testBytes(100, 6)},
            {"AT30.TXT", testBytes(100, 7)}};
        image.copyFiles("", root);
        image.makeFolder("DIR1");
        image.makeFolder("DIR1/SUB1");
        image.copyFiles("DIR1/SUB1",
            {{"DEEP.BIN", testBytes(100, 8)}, {"UP.BIN", testBytes(100, 9)}, {"SELF.BIN", testBytes(100, 10)},
                {"TOROOT.BIN", testBytes(100, 11)}});
        image.makeFolder("DIR1/BIG");
        std::vector<std::pair<std::string, std::vector<uint8_t>>> big;
        // With the two dot entries the folder has 42 entries of 32 bytes, 1344 bytes, so it takes
        // three clusters. The loop and unreadable FAT tests need a folder whose chain goes on
        // after its first cluster.
        for (int i = 0; i < 40; ++i)
            big.push_back({"B" + std::to_string(i) + ".DAT", testBytes(10, uint8_t(i))});
        image.copyFiles("DIR1/BIG", big);
        layout_.emplace(image);
    }

    // Takes the name as the directory stores it, 11 bytes padded and without a dot: "LOOP    BIN",
    // where a node path has "LOOP    .BIN". An unknown name throws, so a mistyped name fails the
    // test rather than patching some other byte.
    uint64_t entry(const std::string& name11) const
    {
        std::optional<uint64_t> at = layout_->entryByte(name11);
        if (!at)
            throw std::runtime_error("no entry " + name11);
        return *at;
    }
    uint32_t clusterOf(const std::string& name11) const { return layout_->firstClusterOf(entry(name11)); }
    void setAttributes(const std::string& name11, uint8_t attributes) { image_->patch(entry(name11) + 11, {attributes}); }
    // Writes only the low 16 bits, little-endian, which is the whole cluster number on FAT16:
    // cluster 0x0130 becomes the bytes 0x30, 0x01.
    void setFirstCluster(const std::string& name11, uint16_t cluster)
    {
        image_->patch(entry(name11) + 26, {uint8_t(cluster), uint8_t(cluster >> 8)});
    }
    // The result of scanFat() is dropped, so a test of a refused volume can go on to look at the
    // alerts. A second call replaces the ScannedImage, so nodes and references from the first must
    // not be used after it.
    ScannedImage& scan()
    {
        scanned_.emplace(image_->path(), 512, image_->content());
        scanned_->scanFat();
        return *scanned_;
    }
    // The image held in memory, so that reads can be made to fail.
    ScannedImage& inMemory()
    {
        scanned_.emplace(FixtureFiles::readAll(image_->path()), 512, 0, image_->content());
        return *scanned_;
    }
    // The path must exist, as the result of find() is used without a null test.
    size_t childrenOf(const std::string& path) { return scanned_->find(path)->childrenArrayCount; }

    // Members are destroyed in reverse order, so the scan, the layout and the image go before the
    // directory that holds the image file.
    TempDir dir_;
    std::optional<FatToolImage> image_;
    std::optional<FatImageLayout> layout_;
    std::optional<ScannedImage> scanned_;
};

struct BootDamage {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<void(FatToolImage&, const FatImageLayout&)> patch;
    bool accepted;
};

class FatBootDamage : public FatDamage, public ::testing::WithParamInterface<BootDamage> {};

TEST_P(FatBootDamage, RefusedBootSectorsShowTheAlertAndMakeNoNode)
{
    GetParam().patch(*image_, *layout_);
    ScannedImage& scanned = scan();
    const Volume& v = scanned.volume();
    if (GetParam().accepted) {
        EXPECT_TRUE(scanned.find("KEEP    .TXT"));
        EXPECT_TRUE(scanned.controller().alerts().empty());
        return;
    }
    EXPECT_EQ(v.dirRoot->childrenArrayCount, 0u);
    EXPECT_FALSE(v.fatGeometry);
    // An ASSERT, because the next line takes element 0 and must not run on an empty list.
    ASSERT_EQ(scanned.controller().alerts().size(), 1u);
    const AlertRequest alert = scanned.controller().alerts()[0];
    EXPECT_EQ(alert.title, "!Volume corrupted");
    EXPECT_EQ(alert.message, "File system based recovery not possible. Recommend for Advanced scan or Signature Search");
    EXPECT_EQ(alert.buttons, std::vector<std::string>({"OK"}));
    // The timer set up for the scan must be stopped on the refusal path too, and after the alert.
    EXPECT_EQ(scanned.controller().callNames(),
        std::vector<std::string>({"setUpTimer", "runAlertPanel:", "invalidateTimer"}));
}

INSTANTIATE_TEST_SUITE_P(Patches, FatBootDamage,
    ::testing::Values(BootDamage{"SectorsPerCluster0", [](auto& i, auto&) { i.patch(13, {0}); }, false},
        BootDamage{"SectorsPerCluster3", [](auto& i, auto&) { i.patch(13, {3}); }, false},
        BootDamage{"OnlySecondFatHasTheMediaByte", [](auto& i, auto& l) { i.patch(l.fatEntryByte(0, 0), {0x00}); },
            true},
        BootDamage{"NoFatHasTheMediaByte",
            [](auto& i, auto& l) {
                // Byte 0 of each FAT copy holds the media byte. One intact copy is enough for the
                // volume to be accepted, so both are cleared here.
                i.patch(l.fatEntryByte(0, 0), {0x00});
                i.patch(l.fatEntryByte(0, 1), {0x00});
            },
            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FatDamage, ChainLoopsEnd)
{
    // The file's clusters are loop, loop + 1 and loop + 2; the last entry, which held the end
    // mark, now leads back to the first.
    const uint32_t loop = clusterOf("LOOP    BIN");
    layout_->setFatEntry(loop + 2, loop);
    // The folder's last cluster leads back to its first.
    const uint32_t big = clusterOf("BIG        ");
    // Read from the undamaged image in a scope of its own, so that this ScannedImage is gone
    // before the FAT is patched.
    std::optional<std::vector<uint32_t>> chain;
    {
        ScannedImage before(image_->path(), 512, image_->content());
        ASSERT_TRUE(before.volume().checkFATFileSystemHealthy());
        chain = before.volume().storeClusterDetailsOfFolder(big);
    }
    ASSERT_TRUE(chain && chain->size() == 3); // two more clusters and the end
    // The chain leaves out the cluster it starts from, so index 1 is the folder's third and last
    // cluster.
    layout_->setFatEntry((*chain)[1], big);

    ScannedImage& scanned = scan();
    const NewDir* file = scanned.find("LOOP    .BIN");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->dataExtCount, 3u);
    EXPECT_EQ(scanned.bytesOf(file), testBytes(3 * kCluster, 2));
    // Walking the loop again would add the same entries a second time, so 40 shows that each
    // cluster was read once.
    EXPECT_EQ(childrenOf("DIR1    /BIG     "), 40u);
    EXPECT_TRUE(scanned.find("KEEP    .TXT"));
}

TEST_F(FatDamage, ClustersPastTheVolumeAreNotRead)
{
    const uint32_t past = clusterOf("PAST    BIN");
    layout_->setFatEntry(past, layout_->geometry().highestCluster() + 10);
    setFirstCluster("KEEP    TXT", uint16_t(layout_->geometry().highestCluster() + 1));
    ScannedImage& scanned = scan();
    // The chain ends at once; the rest of the size is taken as following the first cluster.
    const ScannedTree tree = scanned.tree();
    // Extents count from the first data cluster, which is cluster 2, hence past - 2. The size
    // needs three clusters: one from the directory entry and a run of two after it. The bytes
    // still match because the file was written contiguously.
    EXPECT_EQ(tree.at("PAST    .BIN").extents, std::vector<HfsExtent>({{past - 2, 1}, {past - 1, 2}}));
    EXPECT_EQ(scanned.bytesOf(scanned.find("PAST    .BIN")), testBytes(3 * kCluster, 3));
    EXPECT_TRUE(tree.at("KEEP    .TXT").extents.empty());
    EXPECT_EQ(tree.at("KEEP    .TXT").size, 100u);
}

TEST_F(FatDamage, FoldersLeadingBackUpAreNotEntered)
{
    const uint32_t dir1 = clusterOf("DIR1       ");
    const uint32_t sub1 = clusterOf("SUB1       ");
    setAttributes("UP      BIN", 0x10);
    setFirstCluster("UP      BIN", uint16_t(dir1));
    setAttributes("SELF    BIN", 0x10);
    setFirstCluster("SELF    BIN", uint16_t(sub1));
    setAttributes("TOROOT  BIN", 0x10);
    // Cluster 0 is how a dot-dot entry names the root directory, so this folder leads to the root.
    setFirstCluster("TOROOT  BIN", 0);
    ScannedImage& scanned = scan();
    EXPECT_TRUE(scanned.volume().dirRoot);
    // The paths lack BIN because a folder's node name leaves out the extension. The node itself is
    // still made; only the descent into it is refused.
    for (const char* folder : {"DIR1    /SUB1    /UP      ", "DIR1    /SUB1    /SELF    ", "DIR1    /SUB1    /TOROOT  "}) {
        SCOPED_TRACE(folder);
        const NewDir* node = scanned.find(folder);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->fileType, kNewDirFolder);
        EXPECT_EQ(node->childrenArrayCount, 0u);
    }
    EXPECT_TRUE(scanned.find("DIR1    /SUB1    /DEEP    .BIN"));
    EXPECT_EQ(childrenOf("DIR1    /BIG     "), 40u);
}

TEST_F(FatDamage, AttributesDecideFileFolderOrNoNode)
{
    setAttributes("AT0     TXT", 0x00);
    setAttributes("AT1     TXT", 0x01);
    setAttributes("AT24    TXT", 0x24);
    setAttributes("AT30    TXT", 0x30);
    ScannedImage& scanned = scan();
    EXPECT_EQ(scanned.find("AT0     .TXT")->fileType, kNewDirFile);
    EXPECT_EQ(scanned.bytesOf(scanned.find("AT0     .TXT")), testBytes(100, 4));
    EXPECT_EQ(scanned.find("AT1     .TXT")->fileType, kNewDirFile);
    EXPECT_FALSE(scanned.find("AT24    .TXT"));
    // A folder whose cluster holds a file's bytes, not the dot entries: a node, no children.
    const NewDir* folder = scanned.find("AT30    ");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->fileType, kNewDirFolder);
    EXPECT_EQ(folder->childrenArrayCount, 0u);
    EXPECT_TRUE(scanned.find("DIR1    /SUB1    /DEEP    .BIN"));
}

// The scan holds one descriptor of its device, and so do the FAT map's reads inside the
// carving loop's session.
TEST_F(FatDamage, TheScanAndTheMapOpenTheDeviceOnce)
{
    {
        CountedPosixDevice counted;
        ScannedImage& scanned = scan();
        EXPECT_TRUE(scanned.find("DIR1    /BIG     /B39     .DAT"));
        // Read after find(), so opening the device again for a folder deep in the tree would show
        // in the count.
        EXPECT_EQ(counted.opens(), 1);
    }
    CountedPosixDevice counted;
    ScannedImage& scanned = scan();
    const int afterScan = counted.opens();
    {
        // One session spans all 200 map calls, from cluster 2 to 7962 in steps of 40. Without it
        // the calls would not share one descriptor, and the count below allows a single further
        // open.
        DeviceReadSession carving(scanned.volume().cPath);
        for (uint32_t first = 2; first < 8000; first += 40) {
            uint8_t flags[40];
            std::fill_n(flags, 40, 1);
            scanned.volume().get40BlocksUsedStatusOfFATFromBlock(first, flags);
        }
    }
    EXPECT_EQ(counted.opens(), afterScan + 1);
}

TEST_F(FatDamage, UnreadableDirectoryClustersEndOnlyTheirFolder)
{
    const uint64_t dir1 = layout_->clusterByte(clusterOf("DIR1       "));
    ScannedImage& scanned = inMemory();
    scanned.device().failBytes(ScannedImage::kDisk, dir1, kCluster);
    // The scan still succeeds: a folder that cannot be read loses its children, while its siblings
    // in the root are kept.
    EXPECT_TRUE(scanned.scanFat());
    EXPECT_EQ(childrenOf("DIR1    "), 0u);
    EXPECT_TRUE(scanned.find("KEEP    .TXT"));
    EXPECT_TRUE(scanned.find("AT30    .TXT"));
}

TEST_F(FatDamage, AnUnreadableRootEndsTheScan)
{
    const uint64_t root = uint64_t(layout_->geometry().rootDirectoryStart) * 512;
    ScannedImage& scanned = inMemory();
    scanned.device().failBytes(ScannedImage::kDisk, root, kCluster);
    // Unlike a subfolder, an unreadable root leaves nothing to walk, so the scan itself reports
    // failure.
    EXPECT_FALSE(scanned.scanFat());
    EXPECT_EQ(scanned.volume().dirRoot->childrenArrayCount, 0u);
}

TEST_F(FatDamage, AnUnreadableFatLeavesFirstClustersAndTheirContiguousRest)
{
    const uint32_t loop = clusterOf("LOOP    BIN");
    ScannedImage& scanned = inMemory();
    // The filler keeps this entry out of the FAT's first sector, where the media byte is, so the
    // volume is still accepted. The two bytes also cost BIG its chain, because the FAT is read in
    // windows of many entries and not entry by entry.
    scanned.device().failBytes(ScannedImage::kDisk, layout_->fatEntryByte(loop), 2);
    EXPECT_TRUE(scanned.scanFat());
    EXPECT_EQ(scanned.tree().at("LOOP    .BIN").extents, std::vector<HfsExtent>({{loop - 2, 1}, {loop - 1, 2}}));
    EXPECT_EQ(scanned.bytesOf(scanned.find("LOOP    .BIN")), testBytes(3 * kCluster, 2));
    // A folder is walked in its first cluster only: 16 entries, the two dot entries among them.
    EXPECT_EQ(childrenOf("DIR1    /BIG     "), 14u);
}

} // namespace
