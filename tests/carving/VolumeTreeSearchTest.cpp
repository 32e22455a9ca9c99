// The search of a scanned volume's blocks over a builder volume: every sector of each block
// that begins no file of the tree is tested, in use or free, so files inside live files and
// deleted ones are found with their bytes, while the files the tree holds are not found again.
#include "BTreeTableClassUInt32.h"
#include "CarvingRawSearch.h"
#include "CarvingRig.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "StillImageFiles.h"
#include "TempDir.h"
#include "VolumeSearchSupport.h"

#include <gtest/gtest.h>

namespace {

// pack.bin holding a PNG in its second block; gone.jpg deleted; a GIF three sectors
// into a free block; live.jpg.
class VolumeTreeSearch : public ::testing::Test {
protected:
    VolumeTreeSearch()
    {
        HfsImageBuilder b;
        b.setSectorSize(512).setBlockSize(4096).setFreeBlocks(60);
        std::vector<uint8_t> pack(4096, 0);
        pack.insert(pack.end(), png.begin(), png.end());
        pack.resize(pack.size() + 4096);
        const auto packed = b.addFile(HfsImageBuilder::root, "pack.bin", pack);
        const auto live = b.addFile(HfsImageBuilder::root, "live.jpg", liveJpeg);
        const auto gone = b.addFile(HfsImageBuilder::root, "gone.jpg", jpeg, {.deleted = true});
        std::vector<uint8_t> probe;
        const uint32_t strayBlock = b.build(probe).totalBlocks - 20;
        b.addStrayBytes(uint64_t(strayBlock) * 4096 + 3 * 512, gif);
        std::vector<uint8_t> bytes;
        HfsImageLayout where = b.build(bytes);
        goneBlock = where.entries[gone].data.extents.at(0).startBlock;
        liveSector = uint64_t(where.entries[live].data.extents.at(0).startBlock) * 8;
        planted = {{"JPG Files", uint64_t(goneBlock) * 8, jpeg},
            {"PNG Files", (uint64_t(where.entries[packed].data.extents.at(0).startBlock) + 1) * 8, png},
            {"GIF Files", uint64_t(strayBlock) * 8 + 3, gif}};
        image = std::make_unique<ScannedImage>(std::move(bytes), 512);
        Volume& v = image->volume();
        EXPECT_TRUE(image->scan());
        v.sigArray = stillImageTypes();
        v.setRawSearchStart(0, 100);
    }
    void search()
    {
        CarvingRawSearch({dir.write("data", {}), dir.write("position", {})})
            .signatureSearchVolPhotoAndFileRecoveryMethodStartAt(image->volume(), 0);
    }
    void expectFoundOf(std::vector<PlantedFile> files)
    {
        const Volume& v = image->volume();
        expectFound(image->device().bytes(ScannedImage::kDisk), v, foundFiles(v, kPhotoFolders), files);
    }

    std::vector<uint8_t> jpeg = StillImageFiles::jpeg(20000), png = StillImageFiles::png(9000),
                         gif = StillImageFiles::gif(3000);
    std::unique_ptr<ScannedImage> image;
    std::vector<uint8_t> liveJpeg = StillImageFiles::jpeg(30000, 16, 16);
    uint32_t goneBlock = 0;
    uint64_t liveSector = 0;
    std::vector<PlantedFile> planted;
    TempDir dir;
};

TEST_F(VolumeTreeSearch, FindsWhatNoFileOfTheTreeBeginsInUsedAndFreeBlocks)
{
    search();
    expectFoundOf(planted);
    const Volume& v = image->volume();
    EXPECT_EQ(v.totalBlocks, v.sizeInSect / 8);
}

// Both methods run: a type of the photo method and types of the catalogue.
TEST_F(VolumeTreeSearch, TheCatalogueTestsWhatThePhotoMethodLeaves)
{
    BuiltInCatalogue types({"png", "gif"});
    types.add(photoType("jpg"));
    image->volume().sigArray = types.marked;
    search();
    const Volume& v = image->volume();
    const std::vector<uint8_t>& device = image->device().bytes(ScannedImage::kDisk);
    expectFound(device, v, foundFiles(v, kPhotoFolders), {planted[0]});
    expectFound(device, v, foundFiles(v, kCatalogueFolders), asCatalogueFinds({planted[1], planted[2]}), true);
}

struct KnownBlock {
    uint64_t blocksStartsAtSector;
    int64_t keyBelowBlock;
    bool found;
};

class VolumeTreeKnownBlocks : public VolumeTreeSearch, public ::testing::WithParamInterface<KnownBlock> {};

TEST_P(VolumeTreeKnownBlocks, ABlockIsPassedOverWhenItsKeyIsInTheIndex)
{
    Volume& v = image->volume();
    v.blocksStartsAtSector = GetParam().blocksStartsAtSector;
    // Only gone.jpg's key, so that live.jpg is found by the search too.
    v.btreeFirstFileBlock = std::make_shared<BTreeTableClassUInt32>();
    v.btreeFirstFileBlock->insert(ItemTypeUInt32(uint64_t(int64_t(goneBlock) - GetParam().keyBelowBlock)));
    search();
    if (!GetParam().found)
        planted.erase(planted.begin());
    planted.push_back({"JPG Files", liveSector, liveJpeg});
    expectFoundOf(planted);
}

INSTANTIATE_TEST_SUITE_P(Keys, VolumeTreeKnownBlocks,
    ::testing::Values(KnownBlock{0, 0, false}, KnownBlock{4, 2, false}, KnownBlock{4, 0, true},
        KnownBlock{0, 2, true}));

} // namespace
