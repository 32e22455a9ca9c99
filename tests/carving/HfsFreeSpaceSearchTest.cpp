// The photo search of an HFS+ volume's free space over volumes of the test builder: deleted
// files whose blocks the bitmap marks free are found with their bytes, wherever in a block
// they begin; nothing inside an allocated file is; volumes the search cannot trust are
// refused.
#include "BTreeTableClassUInt32.h"
#include "CarvingRawSearch.h"
#include "CarvingRig.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "LogCapture.h"
#include "StillImageFiles.h"
#include "TempDir.h"
#include "VolumeSearchSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A volume with a live JPEG, a deleted JPEG and a deleted PNG, and a GIF left in a free
// block three sectors in (the block's first sector when a block is one sector).
struct Volume3 {
    explicit Volume3(uint32_t sectorSize)
    {
        // The member initialisers have already run here, so the photo bytes exist before the
        // builder takes them. The same vectors later serve as the expected contents.
        HfsImageBuilder b;
        b.setSectorSize(sectorSize).setBlockSize(4096).setFreeBlocks(60);
        b.addFile(HfsImageBuilder::root, "live.jpg", StillImageFiles::jpeg(30000));
        const auto jpg = b.addFile(HfsImageBuilder::root, "gone.jpg", jpeg, {.deleted = true});
        // The local png is already in scope in its own initialiser, so this-> is needed to reach
        // the member's bytes.
        const auto png = b.addFile(HfsImageBuilder::root, "gone.png", this->png, {.deleted = true});
        std::vector<uint8_t> probe;
        // A first build only tells how many blocks the volume has. The stray GIF is then placed 20
        // blocks before the end and the volume is built again, and the positions below come from
        // that second layout.
        HfsImageLayout where = b.build(probe);
        const uint64_t sectorsPerBlock = 4096 / sectorSize;
        const uint32_t strayBlock = where.totalBlocks - 20;
        // With 512-byte sectors a block has 8 sectors and the GIF begins 1536 bytes into it. With
        // 4096-byte sectors a block is one sector, so the offset has to be 0.
        const uint64_t into = sectorsPerBlock > 1 ? 3 : 0;
        b.addStrayBytes(uint64_t(strayBlock) * 4096 + into * sectorSize, gif);
        where = b.build(image);
        // Captures by copy, because the member outlives the constructor's locals. At 512-byte
        // sectors block 10 gives sector 80.
        sectorOf = [=](uint32_t block) { return uint64_t(block) * sectorsPerBlock; };
        jpgBlock = where.entries[jpg].data.extents.at(0).startBlock;
        jpgSector = sectorOf(jpgBlock);
        pngSector = sectorOf(where.entries[png].data.extents.at(0).startBlock);
        gifSector = sectorOf(strayBlock) + into;
    }
    std::vector<uint8_t> jpeg = StillImageFiles::jpeg(20000), png = StillImageFiles::png(9000),
                         gif = StillImageFiles::gif(3000);
    std::vector<uint8_t> image;
    std::function<uint64_t(uint32_t)> sectorOf;
    // Kept in allocation blocks, unlike the sector positions below, because the tree of known
    // first blocks is keyed by block.
    uint32_t jpgBlock = 0;
    uint64_t jpgSector = 0, pngSector = 0, gifSector = 0;
};

// The volume scanned by the tree scan, its bitmap found, the still images selected.
class ScannedVolume3 {
protected:
    explicit ScannedVolume3(uint32_t sectorSize) : built(sectorSize), image(built.image, sectorSize)
    {
        Volume& v = image.volume();
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor.
        EXPECT_TRUE(image.scan());
        v.fillVIB();
        v.fillAllocationExt();
        v.sigArray = stillImageTypes();
        v.setRawSearchStart(0, 100);
    }
    std::vector<PlantedFile> deleted() const
    {
        return {{"JPG Files", built.jpgSector, built.jpeg}, {"PNG Files", built.pngSector, built.png},
            {"GIF Files", built.gifSector, built.gif}};
    }
    void search()
    {
        CarvingRawSearch({dir.write("data", {}), dir.write("position", {})})
            .signatureSearchOnFreeSpaceOnlyStartAt(image.volume(), 0);
    }
    // Must stay declared before image, whose initialiser reads built.image.
    Volume3 built;
    ScannedImage image;
    TempDir dir;
};

class HfsFreeSpaceSearch : public ScannedVolume3, public ::testing::TestWithParam<uint32_t> {
protected:
    // GetParam is static, so it can be called here although the TestWithParam base is constructed
    // after ScannedVolume3.
    HfsFreeSpaceSearch() : ScannedVolume3(GetParam()) {}
};

TEST_P(HfsFreeSpaceSearch, FindsTheDeletedFilesWithTheirBytesAndNothingInsideAllocatedOnes)
{
    search();
    const Volume& v = image.volume();
    expectFound(image.device().bytes(ScannedImage::kDisk), v, foundFiles(v, kPhotoFolders), deleted());
}

TEST_P(HfsFreeSpaceSearch, TheCatalogueMethodFindsThemExactly)
{
    BuiltInCatalogue types({"jpg", "png", "gif"});
    Volume& v = image.volume();
    // Replaces the selection the fixture made, and has to be set before populateBTreeSigArray
    // receives the volume.
    v.sigArray = types.marked;
    CarvingRawSearch search({dir.write("data", {}), dir.write("position", {})});
    search.populateBTreeSigArray(v);
    search.signatureSearchStartAt(v, 0);
    expectFound(image.device().bytes(ScannedImage::kDisk), v, foundFiles(v, kCatalogueFolders),
        asCatalogueFinds(deleted()), true);
}

TEST_P(HfsFreeSpaceSearch, AFreeBlockThatBeginsAKnownFileIsNotTested)
{
    // The JPEG's blocks stay free in the bitmap; only this entry keeps it out of the results, so
    // the PNG and GIF are still expected.
    image.volume().btreeFirstFileBlock->insert(ItemTypeUInt32(built.jpgBlock));
    search();
    const Volume& v = image.volume();
    expectFound(image.device().bytes(ScannedImage::kDisk), v, foundFiles(v, kPhotoFolders),
        {{"PNG Files", built.pngSector, built.png}, {"GIF Files", built.gifSector, built.gif}});
}

INSTANTIATE_TEST_SUITE_P(Sectors, HfsFreeSpaceSearch, ::testing::Values(512u, 4096u));

struct Refusal {
    const char* name;
    // Runs on a volume that was already scanned, so each case damages one thing in otherwise
    // complete state.
    std::function<void(Volume&)> spoil;
    const char* logged;
};

class HfsFreeSpaceRefusal : public ScannedVolume3, public ::testing::TestWithParam<Refusal> {
protected:
    HfsFreeSpaceRefusal() : ScannedVolume3(512) {}
};

TEST_P(HfsFreeSpaceRefusal, LeavesTheTreeAsItIsWithALogLine)
{
    Volume& v = image.volume();
    GetParam().spoil(v);
    const auto entries = v.dirRoot->childrenArrayCount;
    // Created after the scan and the damage, so the single line expected below is the search's
    // own.
    LogCapture log;
    search();
    EXPECT_EQ(v.dirRoot->childrenArrayCount, entries);
    // Fatal, because the next check indexes the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(GetParam().logged), std::string::npos) << log.lines()[0];
}

// Blocks run from 0 to totalBlocks - 1, so an extent starting at totalBlocks is the first position
// outside. The case names become test names, which allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Volumes, HfsFreeSpaceRefusal,
    ::testing::Values(Refusal{"BlockSizeZero", [](Volume& v) { v.blockSize = 0; }, "block size is 0"},
        Refusal{"BitmapPastTheEnd", [](Volume& v) { v.allocationExt.back().startBlock = uint32_t(v.totalBlocks); },
            "outside the volume"},
        Refusal{"NoBitmap", [](Volume& v) { v.allocationExt.clear(); }, "bitmap was not found"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
