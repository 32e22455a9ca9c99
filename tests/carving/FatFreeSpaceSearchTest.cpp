// The photo search of a FAT volume's free space over images made by mkfs.fat and mtools:
// deleted photos found with their bytes from cluster 2 to the last data cluster, nothing
// inside live files or past the volume, files the directory walk knows left to it, and a
// resumed search that starts where its position file says.
#include "BTreeTableClassUInt32.h"
#include "CarvingRawSearch.h"
#include "CarvingRig.h"
#include "FatGeometry.h"
#include "FatToolImage.h"
#include "HfsScanSupport.h"
#include "ScanTreeNodes.h"
#include "StillImageFiles.h"
#include "TempDir.h"
#include "VolumeSearchSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

struct Layout {
    int fatBits;
    uint32_t sectorSize;
    uint32_t sectorsPerCluster;
    uint64_t bytes;
};

void PrintTo(const Layout& l, std::ostream* os)
{
    *os << "FAT" << l.fatBits << " " << l.sectorSize << "x" << l.sectorsPerCluster;
}

// A.JPG in cluster 2 and B.PNG after a large file, both deleted; LIVE.JPG kept; a GIF
// written into the last data cluster and a JPEG in the sectors after the volume.
class FatFreeSpaceSearch : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        if (std::string missing = FatToolImage::missingTools(); !missing.empty())
            GTEST_SKIP() << "needs " << missing;
        const Layout& l = GetParam();
        FatToolImage tool(dir.file("fat.img"), l.fatBits, l.sectorSize, l.sectorsPerCluster, l.bytes);
        tool.copyFiles("",
            {{"A.JPG", jpeg}, {"FILLER.BIN", std::vector<uint8_t>(l.bytes / 3)}, {"B.PNG", png}, {"LIVE.JPG", live}});
        tool.deleteFile("A.JPG");
        tool.deleteFile("B.PNG");
        content = tool.content();
        std::ifstream f(tool.path(), std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(f), {});
        geometry = *FatGeometry::fromBootSector(image, *FatGeometry::typeOf(content), l.sectorSize,
            image.size() / l.sectorSize);
        lastClusterSector = geometry.clusterSector(geometry.highestCluster());
        std::copy(gif.begin(), gif.end(), image.begin() + long(lastClusterSector * l.sectorSize));
        image.resize(image.size() + 64 * 1024);
        std::copy(pastEnd.begin(), pastEnd.end(), image.end() - 64 * 1024);
    }
    uint64_t sectorOf(const std::vector<uint8_t>& file) const
    {
        auto at = std::search(image.begin(), image.end(), file.begin(), file.begin() + 64);
        return uint64_t(at - image.begin()) / GetParam().sectorSize;
    }
    std::unique_ptr<ScannedImage> volume()
    {
        const uint32_t sectorSize = GetParam().sectorSize;
        auto v = std::make_unique<ScannedImage>(image, sectorSize, 0, content,
            image.size() / sectorSize - 64 * 1024 / sectorSize);
        v->volume().sigArray = stillImageTypes();
        v->volume().setRawSearchStart(0, 100);
        return v;
    }
    void search(Volume& v, uint64_t position = 0)
    {
        CarvingRawSearch({dir.write("data", {}), dir.write("position", {})})
            .signatureSearchOnFreeSpaceOnFATVolumeStartAt(v, position);
    }
    std::vector<PlantedFile> deleted() const
    {
        return {{"JPG Files", geometry.dataStart, jpeg}, {"PNG Files", sectorOf(png), png},
            {"GIF Files", lastClusterSector, gif}};
    }

    TempDir dir;
    std::vector<uint8_t> jpeg = StillImageFiles::jpeg(20000), png = StillImageFiles::png(9000),
                         live = StillImageFiles::jpeg(30000, 16, 16), gif = StillImageFiles::gif(300),
                         pastEnd = StillImageFiles::jpeg(4000);
    std::string content;
    std::vector<uint8_t> image;
    FatGeometry geometry;
    uint64_t lastClusterSector = 0;
};

TEST_P(FatFreeSpaceSearch, FindsTheDeletedPhotosFromCluster2ToTheLastDataCluster)
{
    auto scanned = volume();
    ScanTreeNodes::makeRoot(scanned->volume());
    search(scanned->volume());
    const Volume& v = scanned->volume();
    expectFound(image, v, foundFiles(v, kPhotoFolders), deleted());
    EXPECT_EQ(v.totalBlocks, v.sizeInSect / GetParam().sectorsPerCluster);
}

TEST_P(FatFreeSpaceSearch, TheCatalogueMethodFindsThemExactly)
{
    BuiltInCatalogue types({"jpg", "png", "gif"});
    auto scanned = volume();
    Volume& v = scanned->volume();
    ScanTreeNodes::makeRoot(v);
    v.sigArray = types.marked;
    CarvingRawSearch search({dir.write("data", {}), dir.write("position", {})});
    search.populateBTreeSigArray(v);
    search.signatureSearchFATStartAt(v, 0);
    expectFound(image, v, foundFiles(v, kCatalogueFolders), asCatalogueFinds(deleted()), true);
}

TEST_P(FatFreeSpaceSearch, LeavesTheFilesTheDirectoryWalkFoundToIt)
{
    auto scanned = volume();
    ASSERT_TRUE(scanned->scanFat());
    ASSERT_NE(scanned->volume().btreeFirstFileBlock->retrieveKeyField(2), nullptr) << "the deleted A.JPG";
    search(scanned->volume());
    const Volume& v = scanned->volume();
    expectFound(image, v, foundFiles(v, kPhotoFolders), {deleted().back()});
}

INSTANTIATE_TEST_SUITE_P(Images, FatFreeSpaceSearch,
    ::testing::Values(Layout{16, 512, 2, 8 << 20}, Layout{12, 4096, 1, 8 << 20}));

// A resumed search, whose Volume comes back with no reserved-sector count, starts an interval
// and ten clusters past the recorded one and maps the free clusters from the FAT itself.
class FatResumedSearch : public FatFreeSpaceSearch {};

TEST_P(FatResumedSearch, StartsPastTheRecordedClusterAndReadsTheBootSectorAgain)
{
    auto scanned = volume();
    Volume& v = scanned->volume();
    ScanTreeNodes::makeRoot(v);
    v.autoCrashRecovery = true;
    v.u16ReservedSectorCount = 0;
    FatGeometry restored = geometry;
    restored.reservedSectors = 0;
    v.fatGeometry = restored;
    const uint64_t pngCluster = 2 + (sectorOf(png) - geometry.dataStart) / geometry.sectorsPerCluster;
    const uint64_t interval = 2500;
    ASSERT_GT(pngCluster, interval + 12);
    search(v, pngCluster - interval - 10);
    std::vector<PlantedFile> expected = deleted();
    expected.erase(expected.begin());
    expectFound(image, v, foundFiles(v, kPhotoFolders), expected);
}

INSTANTIATE_TEST_SUITE_P(Images, FatResumedSearch, ::testing::Values(Layout{16, 512, 2, 8 << 20}));

} // namespace
