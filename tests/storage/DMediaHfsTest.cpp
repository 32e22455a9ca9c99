/*
 * Checks how a DMedia turns B-tree node numbers into disk sectors and how it collects the extents
 * of a fork that did not fit the first eight. The mapping tests set the geometry by hand. The
 * lookup tests take it from a built HFS+ image through Volume, which converts byte sizes to
 * sectors before extentsForID is called. Tree drives the same search without a DMedia, over nodes
 * kept in memory, so that links can be bent, reads made to fail and the nodes visited recorded in
 * order.
 */
#include "BTNodeView.h"
#include "DMedia.h"
#include "ExtentsOverflowLookup.h"
#include "HfsBTreeWriter.h"
#include "HfsImageBuilder.h"
#include "HfsReadPrinter.h"
#include "HfsRecordEncoder.h"
#include "InMemoryDevice.h"
#include "RecordingController.h"

#include "BigEndianBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

constexpr const char* kDisk = "/dev/rdisk9";

std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(i * 13 + 1);
    return out;
}

TEST(DMediaNodeMapping, CatalogNodesFollowTheCatalogExtents)
{
    // Extents are pairs of start block and block count, while blockSize and catNodeSize count
    // sectors. Here a block and a node are both 8 sectors, so the first extent holds nodes 0 to 9
    // and the second nodes 10 to 29. Node 12 is the second extent's node 2: 500 * 8 + 2 * 8 =
    // 4016.
    DMedia media(kDisk, 512, 1 << 20);
    media.catalogExt = {{100, 10}, {500, 20}};
    media.blockSize = 8;
    media.catNodeSize = 8;
    EXPECT_EQ(media.catalogNodeToSector(0), 800u);
    EXPECT_EQ(media.catalogNodeToSector(9), 800u + 72);
    EXPECT_EQ(media.catalogNodeToSector(12), 4016u) << "two nodes into the second extent";
    EXPECT_EQ(media.catalogNodeToSector(29), 500u * 8 + 19 * 8);
    EXPECT_EQ(media.catalogNodeToSector(30), 0u) << "beyond both extents";

    // The block offset alone, 0x10000000 * 8 = 2147483648, no longer fits a signed 32-bit number,
    // and the volume start exceeds an unsigned one, so both the product and the sum need 64 bits.
    media.HPlusVolStart = 5'000'000'000ull; // past 2 TiB of 512-byte sectors
    media.catalogExt = {{0x10000000, 64}};
    EXPECT_EQ(media.catalogNodeToSector(3), 5'000'000'000ull + 0x10000000ull * 8 + 24);

    // Sector 0 is the answer for "not mapped". Node size, block size and extent list are emptied
    // one at a time, with the others valid, so each has to be caught by itself.
    media.catNodeSize = 0;
    EXPECT_EQ(media.catalogNodeToSector(0), 0u) << "a node size that divided to 0 maps nothing";
    media.catNodeSize = 8;
    media.blockSize = 0;
    EXPECT_EQ(media.catalogNodeToSector(0), 0u);
    media.blockSize = 8;
    media.catalogExt.clear();
    EXPECT_EQ(media.catalogNodeToSector(0), 0u);
}

TEST(DMediaNodeMapping, ExtentsNodesFollowTheHeaderExtentsOnly)
{
    DMedia media(kDisk, 4096, 1 << 20);
    media.blockSize = 1;
    media.extNodeSize = 1;
    // An extent of no blocks ends the list in the volume header, so only the two blocks from 40 on
    // are mapped. Node 2 must not reach block 90, neither through the entry behind the gap nor
    // through extentsExt, which holds it without a gap.
    media.vib.extentsFile.extents[0] = {40, 2};
    media.vib.extentsFile.extents[1] = {0, 0};
    media.vib.extentsFile.extents[2] = {90, 5}; // after the end of the list
    media.extentsExt = {{40, 2}, {90, 5}};
    EXPECT_EQ(media.extentsNodeToSector(1), 41u);
    EXPECT_EQ(media.extentsNodeToSector(2), 0u);
    // A node number with its top bit set must not turn negative or wrap round into the extent.
    EXPECT_EQ(media.extentsNodeToSector(0x80000000u), 0u);
}

// A DMedia over a built image, filled as the partition-map code fills it for one volume.
struct Volume {
    InMemoryDevice device;
    DMedia media;
    HfsImageLayout layout;

    // The sector count starts as 0 because the image, whose size gives it, is built only in the
    // body.
    explicit Volume(const HfsImageBuilder& b, uint32_t sectorSize) : media(kDisk, sectorSize, 0)
    {
        std::vector<uint8_t> image;
        layout = b.build(image);
        media.sizeInSect = image.size() / sectorSize;
        // An HFS+ volume header lies 1024 bytes into its volume, and the volume itself may start
        // further into the image when there is a wrapper. The fields are big-endian on disk, so
        // convertVIB has to run before blockSize is read from the copy.
        std::memcpy(&media.vib, image.data() + layout.volumeOffset + 1024, sizeof media.vib);
        DMedia::convertVIB(media.vib);
        media.HPlusVolStart = layout.volumeStartSector();
        // From here on sizes are in sectors: a block of 4096 bytes is 8 on a disk of 512-byte
        // sectors and 1 on one of 4096.
        media.blockSize = int32_t(media.vib.blockSize / sectorSize);
        media.extNodeSize = layout.extentsTree.nodeSize / sectorSize;
        media.catNodeSize = layout.catalog.nodeSize / sectorSize;
        media.extRootNode = layout.extentsTree.rootNode;
        // The catalog's whole extent list is taken from the layout, also what lies beyond the
        // eight extents the volume header has room for.
        for (const HfsExtent& e : layout.catalog.extents)
            media.catalogExt.emplace_back(e.startBlock, e.blockCount);
        // This comes last, since the move empties the image that the size and the header were
        // taken from.
        device.add(kDisk, std::move(image));
    }
};

// The file block at which the overflow extents begin.
uint32_t pastEight(const std::vector<HfsExtent>& extents)
{
    // Overflow records are keyed by the file block they start at, so a lookup has to begin at the
    // sum of the first eight counts. Nine extents of one block give 8; a list of eight or fewer
    // gives its whole length.
    uint32_t n = 0;
    for (size_t i = 0; i < 8 && i < extents.size(); ++i)
        n += extents[i].blockCount;
    return n;
}

// With skip 8 this leaves what the overflow tree should give, in file order; a skip past the end
// leaves an empty list.
std::vector<Extent> asExtents(const std::vector<HfsExtent>& from, size_t skip)
{
    std::vector<Extent> out;
    for (size_t i = skip; i < from.size(); ++i)
        out.emplace_back(from[i].startBlock, from[i].blockCount);
    return out;
}

// One shape of the extents tree to search: the sector and node sizes decide the mapping, the shape
// decides how many levels and leaves the search crosses, and the wrapper moves the volume away
// from the start of the disk.
struct LookupGeometry {
    const char* name;
    uint32_t sectorSize;
    uint16_t extentsNodeSize;
    HfsBTreeShape shape;
    bool wrapper;
};

// The plain TESTs that use this suite name take no parameter; the instantiation's prefix "Trees/"
// keeps the two suites apart.
class DMediaExtentsLookup : public ::testing::TestWithParam<LookupGeometry> {};

TEST_P(DMediaExtentsLookup, FindsEveryOverflowRecordInFileOrder)
{
    const LookupGeometry& g = GetParam();
    RecordingController controller;
    HfsImageBuilder b;
    b.setSectorSize(g.sectorSize).setNodeSize(HfsTree::Extents, g.extentsNodeSize).setTreeShape(HfsTree::Extents, g.shape);
    // Eleven fragments leave three extents of the catalog file itself for the overflow tree, so a
    // system file can be looked up like a user's file.
    b.setNodeSize(HfsTree::Catalog, 4096).setFileFragments(HfsTree::Catalog, 11);
    if (g.wrapper)
        b.enableWrapper();
    // Each file needs overflow records: a has 30 - 8 = 22 extents, which at eight to a record fill
    // records of 8, 8 and 6; r has four extents in its resource fork, and c has a single one.
    auto a = b.addFile(HfsImageBuilder::root, "a", pattern(30 * 4096), {.dataFragments = 30});
    auto r = b.addFile(HfsImageBuilder::root, "r", {}, {.resource = pattern(12 * 4096), .resourceFragments = 12});
    auto c = b.addFile(HfsImageBuilder::root, "c", pattern(9 * 4096), {.dataFragments = 9});
    Volume v(b, g.sectorSize);
    ASSERT_NE(v.media.extRootNode, 0u);

    using R = HfsReadResult;
    auto lookup = [&v](uint32_t file, uint8_t fork, uint32_t start, uint32_t total) {
        return v.media.extentsForID(file, fork, start, total);
    };
    // Ok means that the blocks found reach the fork's total. A lookup that ends short of it is
    // Corrupt but still hands over the extents it has.
    auto complete = [](std::vector<Extent> extents) { return ExtentsOverflowLookup::Result{R::Ok, std::move(extents)}; };
    auto partial = [](std::vector<Extent> extents) {
        return ExtentsOverflowLookup::Result{R::Corrupt, std::move(extents)};
    };

    const HfsEntryLayout& fa = v.layout.entries[a];
    EXPECT_EQ(lookup(fa.cnid, 0, pastEight(fa.data.extents), fa.data.totalBlocks), complete(asExtents(fa.data.extents, 8)))
        << "three records, 22 extents";

    const HfsEntryLayout& fr = v.layout.entries[r];
    EXPECT_EQ(lookup(fr.cnid, 0xFF, pastEight(fr.resource.extents), fr.resource.totalBlocks),
        complete(asExtents(fr.resource.extents, 8)));
    // The fork is part of the key: 0xFF is the resource fork and 0 the data fork, so the records
    // of one must not answer for the other.
    EXPECT_EQ(lookup(fr.cnid, 0, 8, fr.resource.totalBlocks), partial({})) << "other fork";

    const HfsEntryLayout& fc = v.layout.entries[c];
    EXPECT_EQ(lookup(fc.cnid, 0, 8, fc.data.totalBlocks), complete(asExtents(fc.data.extents, 8)));
    EXPECT_EQ(lookup(fc.cnid, 0, 8, fc.data.totalBlocks + 50), partial(asExtents(fc.data.extents, 8)))
        << "records that stop short of the total give what was found";
    // The start block has to match a key exactly. The record at 8 lies next to the one asked for
    // and must not be taken for it.
    EXPECT_EQ(lookup(fc.cnid, 0, 7, fc.data.totalBlocks), partial({})) << "no record there";

    // The catalog file has the fixed file ID 4 in HFS+.
    EXPECT_EQ(lookup(4, 0, pastEight(v.layout.catalog.extents), v.media.vib.catalogFile.totalBlocks),
        complete(asExtents(v.layout.catalog.extents, 8)))
        << "the catalog file's own overflow extents";
    // Lookups tell the user nothing, even those above that end as Corrupt.
    EXPECT_TRUE(controller.calls().empty());
}

// A limit of one record to a leaf spreads the three records of file a over three leaves, so the
// search has to follow the links between leaves; with roomy nodes they can share one. The deeper
// shapes add index levels to the descent.
INSTANTIATE_TEST_SUITE_P(Trees, DMediaExtentsLookup,
    ::testing::Values(LookupGeometry{"OneLeaf", 512, 4096, {}, false},
        LookupGeometry{"IndexOverSmallLeaves", 512, 512, {.leafRecordLimit = 1}, false},
        LookupGeometry{"ThreeLevels", 512, 512, {.depth = 3, .leafRecordLimit = 1, .indexRecordLimit = 3}, false},
        LookupGeometry{"Sector4096", 4096, 4096, {.depth = 2, .leafRecordLimit = 2}, false},
        LookupGeometry{"Wrapped", 512, 4096, {.leafRecordLimit = 2}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DMediaExtentsLookup, NoTreeGivesNothing)
{
    DMedia media(kDisk, 512, 100);
    const ExtentsOverflowLookup::Result nothing{HfsReadResult::Corrupt, {}};
    EXPECT_EQ(media.extentsForID(20, 0, 8, 100), nothing);
    // A root node alone is not enough: extNodeSize is still 0 here.
    media.extRootNode = 1;
    EXPECT_EQ(media.extentsForID(20, 0, 8, 100), nothing) << "no node size";
}

// Extents-overflow trees made node by node, read through the lookup's callback.
struct Tree {
    // The nodes can be changed after they are built, which is how the tests bend links. The reads
    // keep every node number asked for, in order, also of reads that fail.
    HfsBTreeWriter::Result built;
    std::vector<uint32_t> reads;
    std::set<uint32_t> failing; // nodes whose read fails

    explicit Tree(std::vector<HfsBTreeRecord> records, HfsBTreeShape shape = {.leafRecordLimit = 1})
    {
        HfsBTreeParams p;
        // The key length of 10 counts what follows the length field: fork type, padding, file ID
        // and start block, 1 + 1 + 4 + 4 bytes. The node size has to agree with the 512 that find
        // passes on.
        p.nodeSize = 512;
        p.maxKeyLength = 10;
        built = HfsBTreeWriter(p).write(records, shape, 32);
    }
    ExtentsOverflowLookup::ReadNode reader()
    {
        // The callback holds a pointer to this Tree, so it must not be used after the Tree is
        // gone.
        return [this](uint32_t n, std::span<uint8_t> into) {
            reads.push_back(n);
            if (n >= built.nodes.size())
                return HfsReadResult::Corrupt;
            // A failing node still delivers its true bytes, so a lookup that ignored the result
            // would find extents and be noticed.
            std::memcpy(into.data(), built.nodes[n].data(), into.size());
            return failing.count(n) ? HfsReadResult::ReadFailed : HfsReadResult::Ok;
        };
    }
    ExtentsOverflowLookup::Result find(uint32_t file, uint8_t fork, uint32_t start, uint32_t total,
        ExtentsOverflowLookup::StopRequested stop = {})
    {
        return ExtentsOverflowLookup::extentsFor(built.layout.rootNode, 512, file, fork, start, total, reader(), stop);
    }
};

HfsBTreeRecord record(uint32_t file, uint8_t fork, uint32_t start, std::vector<HfsExtent> extents)
{
    // The encoder takes the fork before the file, while this helper and find take the file first.
    return {HfsRecordEncoder::extentKey(fork, file, start), HfsRecordEncoder::extentRecord(extents)};
}

TEST(ExtentsOverflowLookup, DescendsIntoTheLastChildNotAfterTheKey)
{
    // Keys sort by file, then fork, then start block. The key sought, (4, 0, 0), falls between the
    // two records, so the descent takes the first child. That leaf settles the matter, and two
    // reads, root and leaf, are all there may be.
    Tree t({record(3, 0xFF, 0, {{10, 1}}), record(5, 0, 0, {{20, 1}})});
    ASSERT_EQ(t.built.layout.depth, 2);
    auto found = t.find(4, 0, 0, 1);
    EXPECT_EQ(found.result, HfsReadResult::Corrupt) << "no record of the file";
    EXPECT_TRUE(found.extents.empty());
    ASSERT_EQ(t.reads.size(), 2u);
    EXPECT_EQ(t.reads[1], t.built.layout.leafNodes[0]) << "the child of the record (3, 0xFF, 0)";

    Tree all({record(3, 0xFF, 0, {{10, 1}}), record(5, 0, 0, {{20, 1}})});
    EXPECT_EQ(all.find(5, 0, 0, 1), (ExtentsOverflowLookup::Result{HfsReadResult::Ok, {{20, 1}}}));
    EXPECT_TRUE(all.find(2, 0, 0, 1).extents.empty()) << "every key is greater";
}

TEST(ExtentsOverflowLookup, EndsOnCyclesAndPastTheTreesDepth)
{
    // An index whose child is the index itself.
    Tree selfIndex({record(9, 0, 8, {{10, 1}}), record(9, 0, 9, {{20, 1}})});
    // A node starts with a descriptor of 14 bytes. An index record here is a 12-byte key, length
    // field included, and a 4-byte child number, so the child numbers lie at 14 + 12 = 26 and 14 +
    // 16 + 12 = 42. Both are bent, so either choice leads back to the root.
    BigEndianBytes::put32(selfIndex.built.nodes[selfIndex.built.layout.rootNode], 14 + 12, selfIndex.built.layout.rootNode);
    BigEndianBytes::put32(selfIndex.built.nodes[selfIndex.built.layout.rootNode], 14 + 16 + 12, selfIndex.built.layout.rootNode);
    auto found = selfIndex.find(9, 0, 8, 2);
    EXPECT_EQ(found.result, HfsReadResult::Corrupt);
    EXPECT_TRUE(found.extents.empty());
    EXPECT_LE(selfIndex.reads.size(), ExtentsOverflowLookup::kMaximumDepth);

    // Leaves in a circle, every one holding the key sought (extents of no blocks).
    Tree circle({record(9, 0, 8, {{10, 0}}), record(9, 0, 8, {{20, 0}}), record(9, 0, 8, {{30, 0}})});
    auto& leaves = circle.built.layout.leafNodes;
    // The first four bytes of a node are its forward link. As the extents hold no blocks, the
    // count never comes nearer to 100, and only noticing the circle can end the walk.
    BigEndianBytes::put32(circle.built.nodes[leaves.back()], 0, leaves.front());
    found = circle.find(9, 0, 8, 100);
    EXPECT_EQ(found.result, HfsReadResult::Corrupt);
    EXPECT_EQ(found.extents.size(), 3u) << "each leaf once";
}

TEST(ExtentsOverflowLookup, StopRequestsEndTheDescentWithNothingAndTheWalkWithWhatWasFound)
{
    std::vector<HfsBTreeRecord> records{record(9, 0, 8, {{10, 1}}), record(9, 0, 9, {{20, 1}}), record(9, 0, 10, {{30, 1}})};
    Tree t(records);
    // The three records add one block each to the start, 8 + 3 = 11, so a total of 11 needs all of
    // them.
    EXPECT_EQ(t.find(9, 0, 8, 11).extents.size(), 3u);
    EXPECT_EQ(t.find(9, 0, 8, 11, [] { return true; }), (ExtentsOverflowLookup::Result{HfsReadResult::Stopped, {}}));
    int polls = 0;
    // The first three polls answer no and the fourth yes, by which time one leaf has given its
    // extent. The numbers depend on where the lookup polls, so another poll in the descent changes
    // what is found here.
    auto stopInWalk = [&] { return ++polls > 3; }; // root, child, after the descent, then a leaf
    auto partial = t.find(9, 0, 8, 11, stopInWalk);
    EXPECT_EQ(partial.result, HfsReadResult::Stopped);
    EXPECT_EQ(partial.extents.size(), 1u);
}

TEST(ExtentsOverflowLookup, FailedReadEndsTheSearchWithWhatWasFound)
{
    Tree t({record(9, 0, 8, {{10, 1}}), record(9, 0, 9, {{20, 1}}), record(9, 0, 10, {{30, 1}})});
    const auto& leaves = t.built.layout.leafNodes;
    ASSERT_EQ(leaves.size(), 3u);
    // The middle leaf fails, so the first leaf's extent is kept and the third is not reached. The
    // result is ReadFailed rather than Corrupt, which tells a bad disk from a bad tree.
    t.failing = {leaves[1]};
    EXPECT_EQ(t.find(9, 0, 8, 11), (ExtentsOverflowLookup::Result{HfsReadResult::ReadFailed, {{10, 1}}}));
    t.failing = {t.built.layout.rootNode};
    EXPECT_EQ(t.find(9, 0, 8, 11), (ExtentsOverflowLookup::Result{HfsReadResult::ReadFailed, {}}));
}

// The lookup as DMedia supplies it: node reads inside the extents file only, and the stop
// request of the object's step.
TEST(DMediaExtentsLookup, ReadsNoNodeOutsideTheExtentsFileAndPollsTheStopRequest)
{
    RecordingController controller;
    HfsImageBuilder b;
    b.setNodeSize(HfsTree::Extents, 512).setTreeShape(HfsTree::Extents, {.leafRecordLimit = 1});
    auto a = b.addFile(HfsImageBuilder::root, "a", pattern(30 * 4096), {.dataFragments = 30});
    Volume v(b, 512);
    const HfsEntryLayout& fa = v.layout.entries[a];
    const uint32_t start = pastEight(fa.data.extents);

    // The abort flag is the stop request here. It is set before the lookup begins, so not even the
    // root may be read.
    v.media.setAbortVolumeScan(true);
    int before = v.device.reads();
    EXPECT_EQ(v.media.extentsForID(fa.cnid, 0, start, fa.data.totalBlocks),
        (ExtentsOverflowLookup::Result{HfsReadResult::Stopped, {}}));
    EXPECT_EQ(v.device.reads(), before);
    v.media.setAbortVolumeScan(false);

    // This node has no sector in the extents file, so the mapping answers 0, which must be taken
    // as "no such node" and not as a place to read.
    v.media.extRootNode = 0x7FFFFFF0u; // far past the file
    before = v.device.reads();
    EXPECT_EQ(v.media.extentsForID(fa.cnid, 0, start, fa.data.totalBlocks),
        (ExtentsOverflowLookup::Result{HfsReadResult::Corrupt, {}}));
    EXPECT_EQ(v.device.reads(), before) << "sector 0 is not read in its place";

    v.media.extRootNode = v.layout.extentsTree.rootNode;
    // The root is the first node a search needs, and at 512 bytes it fills just this sector.
    v.device.failSector(kDisk, v.media.extentsNodeToSector(v.layout.extentsTree.rootNode), 512);
    EXPECT_EQ(v.media.extentsForID(fa.cnid, 0, start, fa.data.totalBlocks).result, HfsReadResult::ReadFailed);
}

} // namespace
