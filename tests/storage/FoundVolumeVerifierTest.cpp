/*
 * Runs the verification of a found HFS+ volume against images built in memory and checks the
 * rating, the record and the number of disk reads. Placed puts a built volume at an odd sector of
 * an in-memory disk and calls the verifier through DMedia. Each call fills a validity and status
 * pair, and may append a record to volumeScanArray. Damage is registered on the builder before
 * Placed builds the image, while edits to Placed::header change just what the verifier is told.
 * Expected ratings are worked out from the number of leaves and records the damage leaves in
 * reach.
 */
#include "BigEndianBytes.h"
#include "DMedia.h"
#include "FoundVolumeVerifier.h"
#include "InMemoryDevice.h"
#include "LostVolumeTestSupport.h"
#include "ValuePrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace {

constexpr const char* kDisk = "/dev/rdisk7";
constexpr uint64_t kStart = 37; // an odd sector, as lost volumes lie

// A built volume on an in-memory disk, with what the search hands a verification: the
// header (taken from the alternate copy, which no test damages) and the volume's start; the
// DMedia holds the disk's identity.
struct Placed {
    InMemoryDevice device;
    DMedia media;
    HfsImageLayout layout;
    VolumeInformationBlock header{};

    explicit Placed(const HfsImageBuilder& b, uint32_t sectorSize = 512) : media(kDisk, sectorSize, 0)
    {
        std::vector<uint8_t> volume;
        layout = b.build(volume);
        std::vector<uint8_t> disk(kStart * sectorSize + volume.size() + 64 * sectorSize);
        std::copy(volume.begin(), volume.end(), disk.begin() + kStart * sectorSize);
        media.sizeInSect = disk.size() / sectorSize;
        media.model = "Model X";
        media.serial = "S-1";
        media.revision = "R2";
        // The alternate header lies 1024 bytes before the volume's end and is still in disk byte
        // order here; convertVIB must run before any field is used as a number.
        std::memcpy(&header, volume.data() + layout.volumeBytes - 1024, sizeof header);
        DMedia::convertVIB(header);
        media.volumeScanArray = Array::make();
        device.add(kDisk, std::move(disk));
    }

    ArrayRef verify(uint64_t alternateSector = 0)
    {
        ArrayRef pair = Array::make();
        media.verifyVolumeAndGetData(header, kStart, pair, alternateSector);
        return pair;
    }
    // Returns the newest record; the list must not be empty, so check records() first.
    DictRef record() const { return media.volumeScanArray->items().back().dict(); }
    size_t records() const { return media.volumeScanArray->count(); }
};

std::vector<Value> pairOf(int validity, const char* status)
{
    return {Value::integer(validity), status};
}

// 400 leaf records, ten to a leaf: the root folder, one folder and 198 files, each with its
// thread record.
HfsImageBuilder fortyLeaves(uint32_t sectorSize = 512, size_t recordsPerLeaf = 10)
{
    HfsImageBuilder b = foundVolume("Forty", sectorSize);
    // Root, folder and 198 files make 200 entries with two records each. At ten records a leaf
    // that is 40 leaves; a limit of 2 gives 200.
    b.setTreeShape(HfsTree::Catalog, {.leafRecordLimit = recordsPerLeaf});
    for (int i = 0; i < 197; ++i) // and the one foundVolume holds
        b.addFile(HfsImageBuilder::root, "f" + std::to_string(1000 + i), {});
    return b;
}

void setHeaderField(HfsDamage& damage, size_t offsetInRecord, uint32_t value)
{
    // The header record follows the 14-byte node descriptor, so offset 6 is written at byte 20 of
    // the node. The lambda copies its values because the edit runs when the image is built, after
    // this function has returned.
    damage.editNode(HfsTree::Catalog, HfsNodeRef::header(),
        [=](std::span<uint8_t> node) { BigEndianBytes::put32(node, 14 + offsetInRecord, value); });
}

void zeroNode(std::span<uint8_t> node)
{
    std::fill(node.begin(), node.end(), 0);
}

struct Geometry {
    const char* name;
    uint32_t sectorSize;
    uint32_t blockSize;
};

void PrintTo(const Geometry& g, std::ostream* os)
{
    *os << g.name;
}

class FoundVolumeGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P(FoundVolumeGeometry, HealthyVolumeIsRatedWholeAndNamedAfterItsRootFolder)
{
    const Geometry& g = GetParam();
    RecordingController controller;
    Placed p(foundVolume("Macintosh HD", g.sectorSize, g.blockSize), g.sectorSize);
    ASSERT_TRUE(p.media.verifyVIB(p.header));
    EXPECT_EQ(itemsOf(p.verify(9999)), pairOf(100, "Valid"));
    ASSERT_EQ(p.records(), 1u);
    DictRef r = p.record();
    uint64_t sectorsPerBlock = g.blockSize / g.sectorSize;
    // The eleven keys checked below are the whole record; a new key has to be added here too.
    EXPECT_EQ(r->count(), 11u);
    EXPECT_EQ(r->objectForKey("Volume Start"), Value::unsignedInteger(kStart));
    EXPECT_EQ(r->objectForKey("Volume Size In Sectors"), Value::unsignedInteger(p.layout.totalBlocks * sectorsPerBlock));
    EXPECT_EQ(r->objectForKey("Volume Scan Type"), Value::integer(1));
    EXPECT_EQ(r->stringForKey("Path"), kDisk);
    EXPECT_EQ(r->stringForKey("Model"), "Model X");
    EXPECT_EQ(r->stringForKey("Serial"), "S-1");
    EXPECT_EQ(r->stringForKey("Revision"), "R2");
    EXPECT_EQ(r->objectForKey("WhetherAlternateSector"), Value::unsignedInteger(9999));
    EXPECT_EQ(r->stringForKey("Volume Name"), "Macintosh HD");
    EXPECT_EQ(r->stringForKey("Content"), "Apple_HFS");
    EXPECT_EQ(r->objectForKey("Volume Validity"), Value::integer(100));
    // DMedia keeps block and node sizes in sectors: 4096-byte blocks on 512-byte sectors give 8.
    EXPECT_EQ(p.media.blockSize, int32_t(sectorsPerBlock));
    EXPECT_EQ(p.media.catNodeSize, int32_t(p.layout.catalog.nodeSize / g.sectorSize));
    EXPECT_EQ(p.media.firstLeafNode, p.layout.catalog.firstLeafNode);
    EXPECT_TRUE(controller.calls().empty()) << "too few nodes for a progress record";
}

INSTANTIATE_TEST_SUITE_P(SectorsAndBlocks, FoundVolumeGeometry,
    ::testing::Values(Geometry{"Sector512Block4096", 512, 4096}, Geometry{"Sector512Block512", 512, 512},
        Geometry{"Sector512Block8192", 512, 8192}, Geometry{"Sector4096Block4096", 4096, 4096},
        Geometry{"Sector4096Block16384", 4096, 16384}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FoundVolumeVerifier, HeaderTestWantsWholeSectorBlocksAndTheFieldsOfAVolumeInUse)
{
    Placed p(foundVolume("V"));
    const VolumeInformationBlock good = p.header;
    ASSERT_TRUE(FoundVolumeVerifier::verifyVIB(good, 512));

    struct BlockCase {
        uint32_t sectorSize, blockSize;
        bool accepted;
    };
    // Blocks of 1, 2 and 16 sectors pass. 32 sectors is too large, 3 is refused as well, and 1000
    // bytes is no whole number of sectors. A sector size of 0 must be refused before it is used as
    // a divisor.
    for (BlockCase c : {BlockCase{512, 512, true}, {512, 1024, true}, {512, 8192, true}, {512, 16384, false},
             {512, 1536, false}, {512, 1000, false}, {512, 0, false}, {4096, 4096, true}, {4096, 65536, true},
             {4096, 2048, false}, {0, 4096, false}}) {
        VolumeInformationBlock v = good;
        v.blockSize = c.blockSize;
        EXPECT_EQ(FoundVolumeVerifier::verifyVIB(v, c.sectorSize), c.accepted) << c.blockSize << " on " << c.sectorSize;
    }

    using Edit = void (*)(VolumeInformationBlock&);
    // Each edit zeroes one field of a fresh copy of the good header, so a refusal can come from
    // that field alone.
    const std::pair<const char*, Edit> zeroed[] = {
        {"catalog logicalSize", [](VolumeInformationBlock& v) { v.catalogFile.logicalSize = 0; }},
        {"catalog clumpSize", [](VolumeInformationBlock& v) { v.catalogFile.clumpSize = 0; }},
        {"catalog totalBlocks", [](VolumeInformationBlock& v) { v.catalogFile.totalBlocks = 0; }},
        {"catalog startBlock", [](VolumeInformationBlock& v) { v.catalogFile.extents[0].startBlock = 0; }},
        {"catalog blockCount", [](VolumeInformationBlock& v) { v.catalogFile.extents[0].blockCount = 0; }},
        {"createDate", [](VolumeInformationBlock& v) { v.createDate = 0; }},
        {"dataClumpSize", [](VolumeInformationBlock& v) { v.dataClumpSize = 0; }},
        {"extents clumpSize", [](VolumeInformationBlock& v) { v.extentsFile.clumpSize = 0; }},
        {"extents logicalSize", [](VolumeInformationBlock& v) { v.extentsFile.logicalSize = 0; }},
        {"extents totalBlocks", [](VolumeInformationBlock& v) { v.extentsFile.totalBlocks = 0; }},
        {"extents blockCount", [](VolumeInformationBlock& v) { v.extentsFile.extents[0].blockCount = 0; }},
        {"extents startBlock", [](VolumeInformationBlock& v) { v.extentsFile.extents[0].startBlock = 0; }},
        {"fileCount", [](VolumeInformationBlock& v) { v.fileCount = 0; }},
        {"folderCount", [](VolumeInformationBlock& v) { v.folderCount = 0; }},
        {"modifyDate", [](VolumeInformationBlock& v) { v.modifyDate = 0; }},
        {"signature", [](VolumeInformationBlock& v) { v.signature = 0; }},
        {"totalBlocks", [](VolumeInformationBlock& v) { v.totalBlocks = 0; }},
    };
    for (const auto& [field, edit] : zeroed) {
        VolumeInformationBlock v = good;
        edit(v);
        EXPECT_FALSE(FoundVolumeVerifier::verifyVIB(v, 512)) << field;
    }
}

// damage gets the layout of the undamaged build, to look up node numbers. validity is a percentage
// of the records the header counts, 400 unless the case changes it, with fractions cut off.
struct ChainCase {
    const char* name;
    std::function<void(HfsDamage&, const HfsImageLayout&)> damage;
    int validity;
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class FoundVolumeLeafChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(FoundVolumeLeafChain, ValidityIsTheShareOfRecordsTheChainReaches)
{
    HfsImageBuilder b = fortyLeaves();
    std::vector<uint8_t> scratch;
    // The first build only yields node numbers and confirms the 40 leaves the cases are reckoned
    // on. The same builder then takes the damage and is built again by Placed.
    HfsImageLayout plain = b.build(scratch);
    ASSERT_EQ(plain.catalog.leafRecords, 400u);
    ASSERT_EQ(plain.catalog.leafNodes.size(), 40u);
    GetParam().damage(b.damage(), plain);
    Placed p(b);
    EXPECT_EQ(itemsOf(p.verify()), pairOf(GetParam().validity, "Valid"));
    ASSERT_EQ(p.records(), 1u);
    EXPECT_EQ(p.record()->objectForKey("Volume Validity"), Value::integer(GetParam().validity));
    EXPECT_EQ(p.record()->stringForKey("Volume Name"), "Forty");
}

INSTANTIATE_TEST_SUITE_P(Chains, FoundVolumeLeafChain,
    ::testing::Values(ChainCase{"Whole", [](HfsDamage&, const HfsImageLayout&) {}, 100},
        ChainCase{"MoreRecordsThanTheHeaderCounts",
            [](HfsDamage& d, const HfsImageLayout&) { setHeaderField(d, 6, 150); }, 100},
        ChainCase{"BrokenAfterAQuarter", [](HfsDamage& d, const HfsImageLayout&) { d.breakLeafLink(HfsTree::Catalog, 9); },
            25},
        ChainCase{"LoopingBackToALeafWalked",
            [](HfsDamage& d, const HfsImageLayout&) { d.linkLeafBack(HfsTree::Catalog, 3, 1); }, 10},
        ChainCase{"RecordCountPastWhatTheNodeHolds",
            [](HfsDamage& d, const HfsImageLayout&) {
                // The third leaf can't be read, so the first two count: 20 of 400 records is 5
                // percent.
                d.setRecordCount(HfsTree::Catalog, HfsNodeRef::leaf(2), 0xFFFF);
            },
            5},
        ChainCase{"LinkPastTheNodeCount",
            [](HfsDamage& d, const HfsImageLayout& l) {
                // Nodes are numbered from 0, so totalNodes is the first number past the end. The
                // walk stops after leaves 0 and 1, again 20 of 400.
                d.setLeafLink(HfsTree::Catalog, 1, l.catalog.totalNodes);
            },
            5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FoundVolumeVerifier, UnreadableExtentsHeaderShowsPartialThenTheWalksRating)
{
    HfsImageBuilder b = foundVolume("Partly");
    b.damage().editNode(HfsTree::Extents, HfsNodeRef::header(), zeroNode);
    Placed p(b);
    // The array grows to four elements here: the partial rating is added first and the walk's
    // rating follows it. The record carries the later one.
    EXPECT_EQ(itemsOf(p.verify()), (std::vector<Value>{Value::integer(10), "Partial Valid", Value::integer(100), "Valid"}));
    ASSERT_EQ(p.records(), 1u);
    EXPECT_EQ(p.record()->objectForKey("Volume Validity"), Value::integer(100));
    EXPECT_EQ(p.media.extRootNode, 0u);
}

TEST(FoundVolumeVerifier, UnreadableCatalogHeaderCountsLeavesInSixteenSectorSlots)
{
    HfsImageBuilder b = fortyLeaves();
    b.damage().editNode(HfsTree::Catalog, HfsNodeRef::header(), zeroNode);
    Placed p(b);
    ASSERT_EQ(p.layout.catalog.nodeSize, 8192) << "one node a slot";
    // With the header gone there is no free-node count, so the leaves found are divided by all
    // slots of the catalog, used or not.
    int expected = int(p.layout.catalog.leafNodes.size() * 100 / p.layout.catalog.totalNodes);
    EXPECT_EQ(itemsOf(p.verify()), pairOf(expected, "Valid")) << "exactly two elements";
    ASSERT_EQ(p.records(), 1u);
    EXPECT_EQ(p.record()->stringForKey("Volume Name"), "Untitled");
    EXPECT_EQ(p.record()->objectForKey("Volume Validity"), Value::integer(expected));
    EXPECT_EQ(p.media.catNodeSize, 16);
}

TEST(FoundVolumeVerifier, NoCatalogWhereTheVolumeWouldHaveItIsNoVolume)
{
    HfsImageBuilder b = foundVolume("Gone");
    // With the header alone zeroed the volume would still be rated by its leaves; the first leaf
    // has to go too.
    b.damage().editNode(HfsTree::Catalog, HfsNodeRef::header(), zeroNode);
    b.damage().editNode(HfsTree::Catalog, HfsNodeRef::leaf(0), zeroNode);
    Placed p(b);
    EXPECT_EQ(itemsOf(p.verify()), pairOf(0, "Invalid"));
    EXPECT_EQ(p.records(), 0u);
}

TEST(FoundVolumeVerifier, FirstLeafWithoutTheRootFolderGivesARatingButNoRecord)
{
    HfsImageBuilder b = foundVolume("Nameless");
    b.damage().setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(0), 0, 600); // past the longest key
    Placed p(b);
    // The damage leaves the leaf's links and record count alone, so the walk still reaches every
    // record and rates 100. The root folder's record can't be recognised, and here that means no
    // record is added.
    EXPECT_EQ(itemsOf(p.verify()), pairOf(100, "Valid"));
    EXPECT_EQ(p.records(), 0u);

    HfsImageBuilder other = foundVolume("Nameless");
    other.damage().editNode(HfsTree::Catalog, HfsNodeRef::leaf(0), [](std::span<uint8_t> node) {
        // The parent id lies after the 14-byte descriptor and the two-byte key length. The root
        // folder's key has parent 1, so 5 makes the first record some other entry.
        BigEndianBytes::put32(node, 14 + 2, 5); // the first key's parentID
    });
    Placed q(other);
    EXPECT_EQ(itemsOf(q.verify()), pairOf(100, "Valid"));
    EXPECT_EQ(q.records(), 0u);
}

TEST(FoundVolumeVerifier, FirstLeafInsideTheChainIsRatedByTheLeavesCounted)
{
    HfsImageBuilder b = fortyLeaves();
    std::vector<uint8_t> scratch;
    HfsImageLayout plain = b.build(scratch);
    // The header now points at the last leaf, so the walk finds 10 of 400 records and rates 2 (2.5
    // cut off). Counting all 40 leaves over the nodes in use gives more, and the higher rating is
    // kept.
    setHeaderField(b.damage(), 10, plain.catalog.leafNodes.back()); // firstLeafNode
    Placed p(b);
    uint32_t inUse = p.layout.catalog.totalNodes - p.layout.catalog.freeNodes;
    int counted = int(40 * 100 / inUse);
    ASSERT_GT(counted, 2);
    EXPECT_EQ(itemsOf(p.verify()), pairOf(counted, "Valid")) << "the count beats the walk's 10 of 400";
    ASSERT_EQ(p.records(), 1u);
    EXPECT_EQ(p.record()->objectForKey("Volume Validity"), Value::integer(counted));
    EXPECT_EQ(p.record()->stringForKey("Volume Name"), "Untitled");

    // The earlier firstLeafNode edit is still registered, so this build has both. With freeNodes
    // equal to totalNodes, the nodes in use come to 0, which must not be divided by.
    setHeaderField(b.damage(), 26, plain.catalog.totalNodes); // freeNodes: no node in use
    Placed q(b);
    EXPECT_EQ(itemsOf(q.verify()), pairOf(2, "Valid")) << "a count over no nodes rates 0 and the walk stays";
    EXPECT_EQ(q.record()->objectForKey("Volume Validity"), Value::integer(2));
}

TEST(FoundVolumeVerifier, DamagedHeadersAreCountedOnlyInsideTheVolumeAndTheDisk)
{
    HfsImageBuilder b = foundVolume("Wide");
    b.damage().editNode(HfsTree::Catalog, HfsNodeRef::header(), zeroNode);
    Placed p(b);
    // A catalog size near 2^32 blocks must not set the length of the count; the volume's own size
    // limits it.
    p.header.catalogFile.extents[0].blockCount = 0xFFFFFF00u;
    p.header.catalogFile.totalBlocks = 0xFFFFFF00u;
    int before = p.device.reads();
    ArrayRef pair = p.verify();
    // Eight sectors a block over sixteen a slot; the 64-bit cast comes first, as blocks times 8
    // could overflow 32 bits. The 2 added below allows for header reads.
    uint64_t volumeSlots = uint64_t(p.layout.totalBlocks) * 8 / 16;
    EXPECT_LE(uint64_t(p.device.reads() - before), volumeSlots + 2);
    EXPECT_EQ(FoundVolumeVerifier::status(pair), "Valid");

    p.header.totalBlocks = 0xFFFFFF00u; // a volume far larger than the disk
    before = p.device.reads();
    p.verify();
    EXPECT_LE(uint64_t(p.device.reads() - before), (p.media.sizeInSect - kStart) / 16 + 2) << "cut at the disk's end";

    p.header.totalBlocks = p.layout.totalBlocks;
    p.header.catalogFile.extents[0].startBlock = p.layout.totalBlocks; // starts past the end
    before = p.device.reads();
    EXPECT_EQ(itemsOf(p.verify()), pairOf(0, "Invalid"));
    EXPECT_LE(p.device.reads() - before, 2);

    p.header.blockSize = 32 * 512;
    before = p.device.reads();
    EXPECT_EQ(itemsOf(p.verify()), pairOf(0, "Invalid")) << "a header the header test refuses";
    EXPECT_EQ(p.device.reads(), before);
}

// Stops the verification from the first remaining-time record of its walk or count.
struct StopOnSubTask {
    HookedSearchController controller;
    std::vector<DictRef> seen;

    explicit StopOnSubTask(DMedia& media)
    {
        // The hook keeps this and a reference to media, so the object must stay where it was built
        // and media must outlive it.
        controller.onVolumeScanProgress = [this, &media](const DictRef& update) {
            seen.push_back(update);
            media.setAbortVolumeScan(true);
        };
    }
};

TEST(FoundVolumeVerifier, StopDuringTheWalkOrTheCountLeavesNoRecord)
{
    for (bool catalogHeaderDestroyed : {false, true}) {
        // A small tree sends no progress record, so nothing would trigger the stop; two records a
        // leaf give 200 leaves.
        HfsImageBuilder b = fortyLeaves(512, 2); // 200 leaves
        if (catalogHeaderDestroyed)
            b.damage().editNode(HfsTree::Catalog, HfsNodeRef::header(), zeroNode);
        Placed p(b);
        // An older record in the list shows that a stopped verification neither adds to it nor
        // clears it.
        p.media.volumeScanArray->addObject(Dict::make({{"Volume Start", Value::unsignedInteger(1)}}));
        StopOnSubTask stop(p.media);
        EXPECT_EQ(itemsOf(p.verify()), pairOf(0, "Invalid")) << catalogHeaderDestroyed;
        EXPECT_EQ(p.records(), 1u) << "the record list as it was";
        ASSERT_EQ(stop.seen.size(), 1u);
        EXPECT_EQ(stop.seen[0]->count(), 2u);
        EXPECT_EQ(stop.seen[0]->objectForKey("Progress Status"), Value::boolean(true));
        EXPECT_TRUE(std::regex_match(stop.seen[0]->stringForKey("Time Remaining For SubTask"),
            std::regex(R"(\d+:\d\d:\d\d:\d\d)")));
    }
}

TEST(FoundVolumeVerifier, PercentIsHeldToItsRange)
{
    EXPECT_EQ(FoundVolumeVerifier::percent(3000, 12000), 25);
    // A walk may find more records than the header counts, hence the cap at 100; a total of 0
    // gives 0.
    EXPECT_EQ(FoundVolumeVerifier::percent(13000, 12000), 100);
    EXPECT_EQ(FoundVolumeVerifier::percent(5, 0), 0);
    // One short of 2^36 must be cut to 99, not rounded to 100, and the numbers exceed 32 bits.
    EXPECT_EQ(FoundVolumeVerifier::percent((1ull << 36) - 1, 1ull << 36), 99);
}

} // namespace
