// The three searches inside a volume run as the program runs them, through the scan threads
// with the carving installed, over volumes of 512- and 4096-byte sectors: the progress of
// the search, the counters, one "Tree Complete" at the end, and the found files in their
// type folders beside the file system's tree.
#include "CarvingRawSearch.h"
#include "FatToolImage.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "RawSearch.h"
#include "ScanThreadRig.h"
#include "StillImageFiles.h"
#include "TempDir.h"
#include "VolumeSearchSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

class VolumeSearchScanThread : public ::testing::TestWithParam<uint32_t> {
protected:
    // The installed search outlives a test unless it is taken out. This body runs before dir is
    // destroyed, so the search is gone before the folder of its snapshot files.
    ~VolumeSearchScanThread() override { RawSearch::install(nullptr); }

    // An HFS+ volume with live.txt, old.txt deleted with a journal copy of its catalog leaf,
    // and a deleted JPEG and PNG.
    std::vector<uint8_t> hfsVolume() const
    {
        HfsImageBuilder b;
        // A block is 8 sectors of 512 or one of 4096, so the tests must convert between block and
        // sector numbers.
        b.setSectorSize(GetParam()).setBlockSize(4096).setFreeBlocks(40);
        b.addFile(HfsImageBuilder::root, "live.txt", testBytes(9000, 3));
        // The returned handle ties the journal's older catalog leaf to this file, which is how a
        // deleted name can still be found.
        const auto old = b.addFile(HfsImageBuilder::root, "old.txt", testBytes(5000, 4), {.deleted = true});
        b.addJournalFormerCatalogLeaf(old);
        b.addFile(HfsImageBuilder::root, "gone.jpg", StillImageFiles::jpeg(20000), {.deleted = true});
        b.addFile(HfsImageBuilder::root, "gone.png", StillImageFiles::png(7000), {.deleted = true});
        std::vector<uint8_t> image;
        b.build(image);
        return image;
    }
    std::unique_ptr<ScanThreadRig> rigOf(const std::string& content, std::vector<uint8_t> image)
    {
        // std::move here only passes a reference on, so image.size() is still the full size,
        // whichever argument is worked out first.
        auto rig =
            std::make_unique<ScanThreadRig>(ScanThreadRig::partition(content, image.size() / GetParam(), GetParam()),
                std::move(image));
        // Has to come before the rig runs, as the scan thread uses whichever search is installed.
        // Both snapshot files start out empty.
        RawSearch::install(std::make_shared<CarvingRawSearch>(
            CarvingRawSearch::SnapshotFiles{dir.write("data", {}), dir.write("position", {})}));
        rig->volume().setRawSearchStart(0, 100);
        return rig;
    }
    static void expectSearchedToTheEnd(ScanThreadRig& rig)
    {
        const std::vector<std::string> calls = rig.messages();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "updateProgress: Searching lost files..."), calls.end());
        // The file system scan and the search after it share one end record: two would mean that
        // each stage reported its own end, none that the scan never finished.
        EXPECT_EQ(rig.treeCompleteRecords(), 1);
        EXPECT_TRUE(rig.endsWithTreeComplete());
        EXPECT_TRUE(rig.controller().alerts().empty());
    }
    static void expectTypeFolders(const ScannedTree& tree, uint64_t jpgSector, uint64_t pngSector)
    {
        // The lookups below use at(), which throws on a missing path. This assertion leaves the
        // helper first, though not the test that called it.
        ASSERT_TRUE(tree.count("JPG Files/file1.jpg") && tree.count("PNG Files/file1.png"));
        EXPECT_TRUE(tree.at("JPG Files").folder && tree.at("JPG Files").deleted);
        // Finds of the search have their start in sectors, unlike the file system's own entries,
        // so a caller converts block numbers before passing them.
        EXPECT_EQ(tree.at("JPG Files/file1.jpg").extents.at(0).startBlock, jpgSector);
        EXPECT_EQ(tree.at("PNG Files/file1.png").extents.at(0).startBlock, pngSector);
    }

    TempDir dir;
};

TEST_P(VolumeSearchScanThread, HfsFreeSpaceAfterTheFileSystemScan)
{
    auto rig = rigOf("Apple_HFS", hfsVolume());
    Volume& v = rig->volume();
    rig->run([&] {
        v.scanForDeletedFilesHFS(ScanThreadRig::options(
            {Value::integer(1), Value::integer(1), Value(stillImageTypes()), Value::integer(1)}));
    });
    expectSearchedToTheEnd(*rig);
    const ScannedTree tree = scannedTree(v.dirRoot);
    // The deleted files of the journal's catalog copy, and the same files found again by the
    // search: the journal's finds are not in the index of known first blocks.
    ASSERT_TRUE(tree.count("old.txt") && tree.count("gone.jpg") && tree.count("gone.png"));
    // Three deleted files from the journal's copy (old.txt, gone.jpg, gone.png) and two finds of
    // the search make 5. The two folders are the type folders.
    EXPECT_EQ(v.fileCount, 5u);
    EXPECT_EQ(v.folderCount, 2u);
    // Eight at 512 bytes and one at 4096, so a file in block 50 is expected at sector 400 or 50.
    const uint64_t perBlock = 4096 / GetParam();
    const uint64_t jpg = tree.at("gone.jpg").extents.at(0).startBlock * perBlock;
    const uint64_t png = tree.at("gone.png").extents.at(0).startBlock * perBlock;
    expectTypeFolders(tree, jpg, png);
}

TEST_P(VolumeSearchScanThread, VolumeTreeAfterTheTreeScan)
{
    auto rig = rigOf("Apple_HFS", hfsVolume());
    Volume& v = rig->volume();
    rig->run([&] {
        v.startMakingTree(ScanThreadRig::options({"Normal Scan", Value::integer(1), Value(stillImageTypes())}));
    });
    expectSearchedToTheEnd(*rig);
    const ScannedTree tree = scannedTree(v.dirRoot);
    EXPECT_TRUE(tree.count("live.txt"));
    ASSERT_TRUE(tree.count("JPG Files/file1.jpg") && tree.count("PNG Files/file1.png"));
    expectTypeFolders(tree, tree.at("JPG Files/file1.jpg").extents.at(0).startBlock,
        tree.at("PNG Files/file1.png").extents.at(0).startBlock);
    // Here live.txt is counted with the two finds; the deleted names from the journal are not.
    EXPECT_EQ(v.fileCount, 3u);
}

TEST_P(VolumeSearchScanThread, FatFreeSpaceAfterTheFileSystemScan)
{
    if (std::string missing = FatToolImage::missingTools(); !missing.empty())
        GTEST_SKIP() << "needs " << missing;
    // 8 MiB in 4096-byte clusters is about 2048 clusters, few enough for FAT12. In clusters of two
    // 512-byte sectors it is about 8192, which is in the range of FAT16.
    const bool small = GetParam() == 4096;
    FatToolImage tool(dir.file("fat.img"), small ? 12 : 16, GetParam(), small ? 1 : 2, 8 << 20);
    const std::vector<uint8_t> jpeg = StillImageFiles::jpeg(20000), png = StillImageFiles::png(7000);
    tool.copyFiles("", {{"OLD.TXT", testBytes(9000, 3)}, {"A.JPG", jpeg}, {"B.PNG", png}});
    tool.deleteFile("OLD.TXT");
    tool.deleteFile("A.JPG");
    tool.deleteFile("B.PNG");
    // The photos' deleted entries gone too, the folder ending before them.
    std::ifstream f(tool.path(), std::ios::binary);
    std::vector<uint8_t> image(std::istreambuf_iterator<char>(f), {});
    // A FAT directory entry is 32 bytes, with 0xE5 first when deleted and the extension at byte 8.
    // A zero first byte ends the folder, so the photos can be found by their content alone, while
    // the entry of OLD.TXT stays.
    for (size_t at = 0; at + 32 <= image.size(); at += 32)
        if (image[at] == 0xE5
            && (std::equal(image.begin() + long(at) + 8, image.begin() + long(at) + 11, "JPG")
                || std::equal(image.begin() + long(at) + 8, image.begin() + long(at) + 11, "PNG")))
            std::fill_n(image.begin() + long(at), 32, 0);
    // The image is copied, not moved, because sectorOf searches it again after the scan.
    auto rig = rigOf(tool.content(), image);
    Volume& v = rig->volume();
    rig->run([&] {
        v.scanForDeletedFilesFAT(ScanThreadRig::options(
            {Value::integer(1), Value::integer(1), Value(stillImageTypes()), Value::integer(1)}));
    });
    expectSearchedToTheEnd(*rig);
    const ScannedTree tree = scannedTree(v.dirRoot);
    // The deleted OLD.TXT, two type folders and one photo in each make five entries; a photo also
    // listed by the file system would make more.
    EXPECT_EQ(tree.size(), 5u) << ::testing::PrintToString(tree);
    // Finds a photo by its first 64 bytes and turns the byte offset into a sector, so the expected
    // place doesn't depend on how the tools laid out the volume.
    auto sectorOf = [&](const std::vector<uint8_t>& file) {
        return uint64_t(std::search(image.begin(), image.end(), file.begin(), file.begin() + 64) - image.begin())
            / GetParam();
    };
    expectTypeFolders(tree, sectorOf(jpeg), sectorOf(png));
    EXPECT_EQ(v.fileCount, 3u);
}

INSTANTIATE_TEST_SUITE_P(Sectors, VolumeSearchScanThread, ::testing::Values(512u, 4096u));

} // namespace
