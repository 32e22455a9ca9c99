// The whole-disk photo search with the real still-image validators over disks made at test
// time: every planted file found at its sector with its bytes, the folders in the order of
// their first file, and the search run as the program runs it, through the scan thread.
#include "CarvingRawSearch.h"
#include "CarvingRig.h"
#include "ExternalTool.h"
#include "HfsScanSupport.h"
#include "NewDirStore.h"
#include "PlantedDisk.h"
#include "RawSearch.h"
#include "ScanThreadRig.h"
#include "SnapshotPair.h"
#include "StillImageFiles.h"
#include "TempDir.h"
#include "Utf16.h"

#include <gtest/gtest.h>


namespace {

// The tests below plant and look up files by sector number on disks of this sector size, apart
// from the one that builds its own disk of 4096-byte sectors.
constexpr uint64_t kSector = PlantedDisk::kSector;
using Planted = PlantedDisk::Planted;
using Disk = PlantedDisk;

ArrayRef stillImages()
{
    return selected({photoType("jpg"), photoType("png"), photoType("gif"), photoType("bmp"), photoType("psd")});
}

// A found file holds the planted bytes from its first; the image validators size a file at
// least whole (a PSD by its format's rule of thumb, which the comparison takes as it is).
void expectFoundWhole(const CarvingRig& rig, const Planted& p)
{
    // Names the planted file in each failure below, since the callers run this helper in a loop.
    SCOPED_TRACE(p.folder + " at sector " + std::to_string(p.sector));
    const NewDir* file = foundAt(rig.child(p.folder), p.sector);
    // A failed ASSERT returns from this helper only, so the caller's loop still checks the
    // remaining planted files.
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> got = rig.bytesOf(file);
    ASSERT_FALSE(got.empty());
    // A PSD may come out shorter than what was planted, so it gets no lower bound on its size.
    if (p.folder != "PSD Files")
        EXPECT_GE(got.size(), p.bytes.size());
    // The size check above does not stop the test, so the smaller of the two sizes keeps the
    // comparison inside both buffers when the found file is too short.
    size_t n = std::min(got.size(), p.bytes.size());
    EXPECT_TRUE(std::equal(p.bytes.begin(), p.bytes.begin() + long(n), got.begin()));
}

TEST(WholeDiskSearch, FindsEveryPlantedImageWithItsBytes)
{
    TempDir tools;
    Disk disk(4096); // 2 MiB
    // plant returns the sector after the file, which lets the next call start where the last one
    // ended. The result kept here is replaced at once, because the PNG goes to a sector of its
    // own.
    uint64_t at = disk.plant("JPG Files", 3, StillImageFiles::jpeg(20000));
    at = disk.plant("PNG Files", 64, StillImageFiles::png(9000)); // 4096-aligned
    at = disk.plant("GIF Files", at, StillImageFiles::gif(3000)); // back to back
    at = disk.plant("BMP Files", at, StillImageFiles::bmp(40, 30));
    disk.plant("PSD Files", 512, StillImageFiles::psd(30, 20));
    at = 1024;
    // Each next start is the end rounded up past itself to a multiple of 8, plus one. An end of
    // 1030 gives 1032 + 1 = 1033, and an end of 1032 gives 1041, so there is a gap after every
    // picture and every start but the first, 1024, lies one sector past a 4096-byte boundary.
    for (auto [folder, format] : {std::pair("JPG Files", "JPEG"), std::pair("PNG Files", "PNG24"),
             std::pair("GIF Files", "GIF"), std::pair("BMP Files", "BMP3"), std::pair("PSD Files", "PSD")})
        at = (disk.plant(folder, at, noisePicture(tools, "120x90", format)) + 8) / 8 * 8 + 1;
    const bool toolMade = ExternalTool::available("convert");
    // The last sector holds a whole small bitmap.
    disk.plant("BMP Files", 4095, StillImageFiles::bmp(4, 4));

    CarvingRig rig(disk.bytes);
    Volume& v = rig.volume();
    v.sigArray = stillImages();
    CarvingRawSearch search({rig.dataFile(), rig.positionFile()});
    search.signatureSearchDiskPhotoMethodStartAt(v, 0);

    // The order follows the first file of each type by sector: 3, 64, the two behind the PNG, then
    // 512. The pictures from sector 1024 on only add to folders that exist by then.
    EXPECT_EQ(rig.childNames(),
        (std::vector<std::string>{"JPG Files", "PNG Files", "GIF Files", "BMP Files", "PSD Files"}));
    for (const Planted& p : disk.planted)
        expectFoundWhole(rig, p);
    // An equal count also rules out a file found twice and a false find inside another file's
    // data.
    EXPECT_EQ(v.fileCount, disk.planted.size()) << "nothing but the planted files";
    EXPECT_EQ(v.folderCount, 5u);
    const NewDir* last = foundAt(rig.child("BMP Files"), 4095);
    ASSERT_NE(last, nullptr);
    // This bitmap must have its exact size, not just be whole.
    EXPECT_EQ(last->fileSize, StillImageFiles::bmp(4, 4).size());
    // Every file reached the snapshot behind its folder.
    EXPECT_EQ(rig.records().size(), disk.planted.size() + 5);
    // The skip comes last, so the images made without the tool have been checked in full by then.
    if (!toolMade)
        GTEST_SKIP() << "the ImageMagick pictures were left out (Debian package imagemagick)";
}

TEST(WholeDiskSearch, FindsFilesOnADiskOf4096ByteSectors)
{
    // 2 MiB again, but as 512 sectors of 4096 bytes.
    CarvingRig rig(std::vector<uint8_t>(512 * 8 * 512), 4096);
    auto& bytes = rig.device().bytes(CarvingRig::kDisk);
    std::vector<uint8_t> jpeg = StillImageFiles::jpeg(9000), png = StillImageFiles::png(5000);
    std::copy(jpeg.begin(), jpeg.end(), bytes.begin() + 4096 * 7);
    std::copy(png.begin(), png.end(), bytes.begin() + 4096 * 10);
    Volume& v = rig.volume();
    v.sigArray = stillImages();
    CarvingRawSearch({rig.dataFile(), rig.positionFile()}).signatureSearchDiskPhotoMethodStartAt(v, 0);
    // Sectors are counted in the device's own size, so these are 7 and 10, not 56 and 80 as
    // 512-byte sectors would make them.
    const NewDir* j = foundAt(rig.child("JPG Files"), 7);
    const NewDir* p = foundAt(rig.child("PNG Files"), 10);
    ASSERT_TRUE(j && p);
    std::vector<uint8_t> got = rig.bytesOf(j);
    ASSERT_GE(got.size(), jpeg.size());
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), got.begin()));
}

TEST(WholeDiskSearch, RunsThroughTheScanThreadToTreeComplete)
{
    Disk disk(2048);
    disk.plant("JPG Files", 100, StillImageFiles::jpeg(30000));
    disk.plant("PNG Files", 900, StillImageFiles::png(4000));
    disk.plant("JPG Files", 1500, StillImageFiles::jpeg(5000));
    ScanThreadRig rig(ScanThreadRig::wholeDisk(disk.bytes.size()), disk.bytes);
    Volume& v = rig.volume();
    searchThroughScanThread(rig, stillImages(), 1);

    EXPECT_EQ(rig.treeCompleteRecords(), 1);
    EXPECT_TRUE(rig.endsWithTreeComplete());
    std::vector<std::string> calls = rig.messages();
    // Messages before the first setPauseThread: are left unchecked.
    auto from = std::find(calls.begin(), calls.end(), "setPauseThread:");
    ASSERT_NE(from, calls.end());
    EXPECT_EQ(std::vector<std::string>(from + 1, from + 5),
        (std::vector<std::string>{"setUpTimer", "updateProgress: default", "updateProgress:", "invalidateTimer"}));
    EXPECT_EQ(v.fileCount, 3u);
    EXPECT_EQ(v.folderCount, 2u);
    // The three files and their two type folders.
    EXPECT_EQ(v.entryCount, 5u);

    ScannedTree tree = scannedTree(v.dirRoot);
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_TRUE(tree["JPG Files"].folder && tree["JPG Files"].deleted);
    // The extent starts at the planted sector and counts 512-byte blocks, rounded up: 30000 bytes
    // would take (30000 + 511) / 512 = 59.
    EXPECT_EQ(tree["JPG Files/file1.jpg"].extents,
        (std::vector<HfsExtent>{{100, uint32_t(tree["JPG Files/file1.jpg"].size + 511) / 512}}));
    // Files are numbered within their folder in disk order, so the PNG at 900 does not use up a
    // number of the JPEGs.
    EXPECT_EQ(tree["JPG Files/file2.jpg"].extents.front().startBlock, 1500u);
    EXPECT_EQ(tree["PNG Files/file1.png"].extents.front().startBlock, 900u);
    // The volume's total is the sum of the found sizes, which may exceed the planted ones, and the
    // root folder carries the same sum.
    EXPECT_EQ(v.dataSize,
        tree["JPG Files/file1.jpg"].size + tree["JPG Files/file2.jpg"].size + tree["PNG Files/file1.png"].size);
    EXPECT_EQ(v.dirRoot->fileSize, v.dataSize);
    EXPECT_TRUE(rig.controller().alerts().empty());
}

} // namespace
