/*
 * Builds small HFS+ images in memory, damages or wraps some of them, and checks whether Volume
 * finds the volume header and then accepts or refuses the catalog and extents trees. A case shapes
 * the builder first, may edit the built bytes next, and only then gets the sectors of a partition
 * map in front. The layout returned by the build supplies the expected values. A separate test
 * follows a catalog file that has more extents than the header can hold.
 */
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"

#include "BigEndianBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// treesSound counts only when headerFound is true, because the test returns before the tree check
// otherwise.
struct HeaderCase {
    const char* name;
    std::function<void(HfsImageBuilder&)> setup;
    // Bytes edited after the build (the wrapper's own block lies outside the damage switches).
    std::function<void(std::vector<uint8_t>&)> edit;
    bool headerFound;
    bool treesSound;
    uint32_t sectorSize = 512;
    uint64_t volumeStart = 0; // sectors of a partition map before the volume
    bool viaFillVIB = false;  // the reading of a mounted volume's header, which gives no verdict
};

class HfsHeaderChecks : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HfsHeaderChecks, FindTheHeaderAndJudgeTheTrees)
{
    const HeaderCase& c = GetParam();
    HfsImageBuilder b;
    b.setSectorSize(c.sectorSize).setBlockSize(4096);
    b.addFile(HfsImageBuilder::root, "a", std::vector<uint8_t>(9000, 7));
    c.setup(b);
    std::vector<uint8_t> image;
    HfsImageLayout layout = b.build(image);
    // An empty std::function throws when called, so cases that give {} must skip this step.
    if (c.edit)
        c.edit(image);
    // The zeroed sectors go in after the edit, so offsets used by an edit count from the start of
    // the volume. For 2048 sectors of 512 bytes, 1048576 bytes are put in front.
    image.insert(image.begin(), c.volumeStart * c.sectorSize, 0);
    ScannedImage scanned(std::move(image), c.sectorSize, c.volumeStart);
    Volume& v = scanned.volume();

    if (c.viaFillVIB) {
        v.fillVIB();
        EXPECT_EQ(v.totalBlocks, layout.totalBlocks);
    } else {
        ASSERT_EQ(v.initializeVIB(), c.headerFound);
    }
    if (!c.headerFound)
        return;
    // The layout knows nothing of the sectors inserted in front, so they are added here.
    EXPECT_EQ(v.HPlusVolStart, c.volumeStart + layout.volumeStartSector());
    // Volume counts a block in sectors: 8 for 512-byte sectors, 1 for 4096-byte sectors.
    EXPECT_EQ(v.blockSize, int32_t(4096 / c.sectorSize));
    const HfsReadResult trees = v.checkCatalogAndExtentsFile();
    ASSERT_EQ(trees, c.treesSound ? HfsReadResult::Ok : HfsReadResult::Corrupt);
    if (!c.treesSound)
        return;
    EXPECT_EQ(v.catNodeSize, int32_t(layout.catalog.nodeSize / c.sectorSize));
    EXPECT_EQ(v.catRootNode, layout.catalog.rootNode);
    EXPECT_EQ(v.firstLeafNode, layout.catalog.firstLeafNode);
    // HFS+ keeps a thread record beside the record of each file or folder, so the expected count
    // is half the leaf records in the tree header.
    EXPECT_EQ(v.leafRecords, layout.catalog.leafRecords / 2);
    EXPECT_EQ(v.catTreeDepth, layout.catalog.depth);
    std::vector<HfsExtent> catalog;
    for (const Extent& e : v.catalogExt)
        catalog.push_back({e.startBlock, e.blockCount});
    EXPECT_EQ(catalog, layout.catalog.extents);
}

// Writes the same value into both copies of the header, since a sound alternate header would
// otherwise be found in place of the primary one.
void editHeaders(HfsImageBuilder& b, size_t at, uint32_t value)
{
    auto edit = [at, value](std::span<uint8_t> h) { BigEndianBytes::put32(h, at, value); };
    b.damage().editPrimaryHeader(edit).editAlternateHeader(edit);
}

void setNodeSize(HfsImageBuilder& b, HfsTree tree, uint16_t bytes)
{
    // nodeSize lies 18 bytes into the header record, after the 14-byte descriptor.
    b.damage().editNode(tree, HfsNodeRef::header(), [bytes](std::span<uint8_t> n) { BigEndianBytes::put16(n, 32, bytes); });
}

// The test calls setup without asking whether it is empty, so a case with nothing to set up still
// needs a callable.
auto none = [](HfsImageBuilder&) {};

// Offset 40 of the volume header is the block size. A block of 2048 bytes is refused only because
// the sector there has 4096. Undersized nodes leave the header acceptable and fail at the tree
// check instead. Offset 1024 + 124 is the embedded volume's signature in the HFS wrapper's own
// block.
INSTANTIATE_TEST_SUITE_P(Cases, HfsHeaderChecks,
    ::testing::Values(HeaderCase{"plain", none, {}, true, true},
        HeaderCase{"partitionAt2048", none, {}, true, true, 512, 2048},
        HeaderCase{"mountedVolume", none, {}, true, true, 512, 0, true},
        HeaderCase{"mountedWrappedVolume", [](HfsImageBuilder& b) { b.enableWrapper(); }, {}, true, true, 512, 0, true},
        HeaderCase{"alternateHeader", [](HfsImageBuilder& b) { b.damage().destroyPrimaryHeader(); }, {}, true, true},
        HeaderCase{"alternateHeaderOf4096ByteSectors", [](HfsImageBuilder& b) { b.damage().destroyPrimaryHeader(); },
            {}, true, true, 4096},
        HeaderCase{"noHeader",
            [](HfsImageBuilder& b) { b.damage().destroyPrimaryHeader().destroyAlternateHeader(); }, {}, false, false},
        HeaderCase{"wrapped", [](HfsImageBuilder& b) { b.enableWrapper(); }, {}, true, true},
        HeaderCase{"wrappedWithDamagedEmbeddedHeader",
            [](HfsImageBuilder& b) { b.enableWrapper().damage().destroyPrimaryHeader(); }, {}, true, true},
        HeaderCase{"wrappedOf4096ByteSectors", [](HfsImageBuilder& b) { b.enableWrapper(); }, {}, true, true, 4096},
        HeaderCase{"wrapperWithoutHfsPlus", [](HfsImageBuilder& b) { b.enableWrapper(); },
            [](std::vector<uint8_t>& image) { BigEndianBytes::put16(image, 1024 + 124, 0); }, false, false},
        HeaderCase{"blockBelowTheSector", [](HfsImageBuilder& b) { editHeaders(b, 40, 256); }, {}, false, false},
        HeaderCase{"blockBelowThe4096ByteSector", [](HfsImageBuilder& b) { editHeaders(b, 40, 2048); }, {}, false,
            false, 4096},
        HeaderCase{"catalogNodeBelowTheSector", [](HfsImageBuilder& b) { setNodeSize(b, HfsTree::Catalog, 256); }, {},
            true, false},
        HeaderCase{"extentsNodeBelowTheSector", [](HfsImageBuilder& b) { setNodeSize(b, HfsTree::Extents, 256); },
            {}, true, false},
        HeaderCase{"headerNodeOfTwoRecords",
            [](HfsImageBuilder& b) { b.damage().setRecordCount(HfsTree::Catalog, HfsNodeRef::header(), 2); }, {},
            true, false},
        HeaderCase{"catalogWithoutExtents",
            [](HfsImageBuilder& b) {
                // The catalog's fork data starts at 272 and its eight extents follow 16 bytes
                // later, 8 bytes each. The writes at 288, 296 and so on up to 344 zero the start
                // blocks and leave the block counts.
                for (size_t i = 0; i < 8; ++i)
                    editHeaders(b, 272 + 16 + 8 * i, 0);
            },
            {}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HfsHeaderChecksCatalogFile, CatalogOfElevenExtentsIsWholeAndSectorsAreFoundInIt)
{
    HfsImageBuilder b;
    // The header holds eight extents, so the other three must come from the extents overflow tree.
    // The spare nodes make the file long enough to be split eleven ways.
    b.setNodeSize(HfsTree::Catalog, 4096).setFileFragments(HfsTree::Catalog, 11).setSpareNodes(HfsTree::Catalog, 20);
    b.addFile(HfsImageBuilder::root, "a", std::vector<uint8_t>(100, 1));
    std::vector<uint8_t> image;
    HfsImageLayout layout = b.build(image);
    ScannedImage scanned(std::move(image), 512);
    Volume& v = scanned.volume();
    ASSERT_TRUE(v.initializeVIB() && v.checkCatalogAndExtentsFile() == HfsReadResult::Ok);
    ASSERT_EQ(v.catalogExt.size(), 11u);
    const HfsExtent last = layout.catalog.extents.back();
    EXPECT_EQ(v.catalogExt.back(), Extent(last.startBlock, last.blockCount));
    // One past the end of the catalog file's last extent, with eight 512-byte sectors to a block.
    const uint64_t lastSector = layout.blockSector(last.startBlock) + uint64_t(last.blockCount) * 8;
    EXPECT_TRUE(v.sectorIsInCatalogFile(lastSector - 1));
    EXPECT_FALSE(v.sectorIsInCatalogFile(lastSector));
    // Emptying the full list leaves the lookup with the eight extents from the header, so a sector
    // in the eleventh is no longer recognised.
    v.catalogExt.clear();
    v.getCatalogExtFromVIB();
    EXPECT_EQ(v.catalogExtAsPerVIB.size(), 8u);
    EXPECT_FALSE(v.sectorIsInCatalogFile(lastSector - 1)) << "only the header's extents are known";

    // The allocation file: its header extents, then none from the overflow tree.
    v.fillAllocationExt();
    ASSERT_EQ(v.allocationExt.size(), layout.allocationFile.extents.size());
    EXPECT_EQ(v.allocationExt.front().startBlock, layout.allocationFile.extents.front().startBlock);
}

} // namespace
