/*
 * Builds HFS+ and HFSX images and reads them back to check that the builder writes what it
 * reports. populate fills a builder and returns the expected paths and bytes; build returns a
 * layout of where everything landed; HfsImageReader then parses the raw image, and the tests
 * compare all three. Damage cases build the same volume twice, first whole to learn its layout and
 * then damaged, and check how far the reader gets. The last suite has 7-Zip extract the volume, so
 * that a mistake shared by builder and reader can still show.
 */
#include "BTNodeView.h"
#include "CatalogName.h"
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "HfsImageBuilder.h"
#include "HfsImageReader.h"
#include "HfsPlusConversions.h"
#include "HfsRecordEncoder.h"
#include "HfsWrapperGeometry.h"
#include "MemoryImageSink.h"
#include "TempDir.h"
#include "Utf16.h"

#include "ByteReaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

using Id = HfsImageBuilder::EntryId;

std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    // i * 7 alone repeats every 256 bytes, which would make all 4096-byte blocks of a file equal.
    // The i / 251 term shifts them apart, so swapped blocks show up. With seed 3, byte 0 is 3 and
    // byte 256 is 4.
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(seed + i * 7 + i / 251);
    return out;
}

// What a test put on the volume, by entry id.
struct Contents {
    struct File {
        // Index into HfsImageLayout::entries, where the build reports the entry's catalog id and
        // extents.
        Id id;
        std::string path; // below the volume's root folder
        std::vector<uint8_t> data;
        std::vector<uint8_t> resource;
    };
    std::vector<File> files;
    std::vector<std::pair<Id, std::string>> folders;
};

// Folders three deep, names beyond ASCII (a surrogate pair among them), empty and
// multi-block files, a file in 20 fragments (overflow records) and a resource fork.
Contents populate(HfsImageBuilder& b, size_t extraFiles = 12, uint32_t blockSize = 4096)
{
    Contents c;
    auto folder = [&](Id parent, const std::string& parentPath, const std::string& name) {
        Id id = b.addFolder(parent, name);
        c.folders.push_back({id, parentPath + name});
        return id;
    };
    auto file = [&](Id parent, const std::string& parentPath, const std::string& name, std::vector<uint8_t> data,
                    HfsFileOptions o = {}) {
        // The entry is added before data is moved into the list; the other way round addFile would
        // get an empty vector.
        Id id = b.addFile(parent, name, data, o);
        c.files.push_back({id, parentPath + name, std::move(data), o.resource});
        return id;
    };
    Id docs = folder(HfsImageBuilder::root, "", "Docs");
    Id deep = folder(docs, "Docs/", "Tief \u00fcber");
    Id deeper = folder(deep, "Docs/Tief \u00fcber/", "\u65e5\u672c\u8a9e");
    file(HfsImageBuilder::root, "", "hello.txt", {'h', 'i', '\n'});
    file(HfsImageBuilder::root, "", "empty", {});
    file(docs, "Docs/", "big.bin", pattern(70000, 3));
    // Twenty blocks and 100 bytes, so 21 blocks for 20 fragments at any block size. Eight extents
    // fit in the catalog record and the other twelve need two overflow records.
    file(docs, "Docs/", "frag.bin", pattern(20 * blockSize + 100, 9), {.dataFragments = 20});
    file(deep, "Docs/Tief \u00fcber/", "caf\u00e9 \xf0\x9f\x98\x80.txt", pattern(5000, 1));
    file(deeper, "Docs/Tief \u00fcber/\u65e5\u672c\u8a9e/", "r.dat", pattern(100, 5), {.resource = pattern(3000, 8)});
    for (size_t i = 0; i < extraFiles; ++i)
        file(deeper, "Docs/Tief \u00fcber/\u65e5\u672c\u8a9e/", "n" + std::to_string(i), pattern(i * 300, uint8_t(i)));
    return c;
}

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        // For the last part slash is npos, and the huge length is cut at the end of the string. An
        // empty path gives one empty part.
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// The catalog record of a path, walking from the root by (parent id, name) keys.
const HfsImageReader::CatalogRecord* lookup(const std::vector<HfsImageReader::CatalogRecord>& records,
    const std::string& path)
{
    // Each step needs the id of the folder found before it. Thread records are passed over since
    // they have neither folder nor file set. The result points into records, which must therefore
    // outlive it.
    uint32_t parent = kHFSRootFolderID;
    const HfsImageReader::CatalogRecord* hit = nullptr;
    for (const std::string& part : splitPath(path)) {
        hit = nullptr;
        for (const auto& r : records)
            if (r.key.parentID == parent && r.name == part && (r.folder || r.file))
                hit = &r;
        if (!hit)
            return nullptr;
        // A file has no children: parent 0 matches no key, so a path that goes on below a file
        // yields null.
        parent = hit->folder ? hit->folder->folderID : 0;
    }
    return hit;
}

// catalogDepth and catalogLeafLimit of 0 leave the tree's shape to the builder; the node sizes are
// in bytes.
struct Geometry {
    const char* name;
    uint32_t sectorSize;
    uint32_t blockSize;
    uint16_t catalogNodeSize;
    uint16_t extentsNodeSize;
    HfsKind kind = HfsKind::HfsPlus;
    uint16_t catalogDepth = 0;
    size_t catalogLeafLimit = 0;
    uint32_t catalogFragments = 1;
    bool journal = false;
    bool wrapper = false;
};

class HfsBuilderGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P(HfsBuilderGeometry, VolumeReadsBackThroughTheStructures)
{
    const Geometry& g = GetParam();
    HfsImageBuilder b;
    b.setVolumeName("Geo \u00e9").setKind(g.kind).setSectorSize(g.sectorSize).setBlockSize(g.blockSize);
    b.setNodeSize(HfsTree::Catalog, g.catalogNodeSize).setNodeSize(HfsTree::Extents, g.extentsNodeSize);
    b.setTreeShape(HfsTree::Catalog, {.depth = g.catalogDepth, .leafRecordLimit = g.catalogLeafLimit});
    b.setFileFragments(HfsTree::Catalog, g.catalogFragments);
    if (g.journal)
        b.enableJournal();
    if (g.wrapper)
        b.enableWrapper();
    Contents contents = populate(b, 12, g.blockSize);
    std::vector<uint8_t> image;
    HfsImageLayout where = b.build(image);
    ASSERT_EQ(image.size(), where.imageBytes);
    ASSERT_EQ(where.volumeOffset % g.sectorSize, 0u);

    if (g.wrapper) {
        MasterDirectoryBlock mdb{};
        // A wrapped image has an HFS master directory block at byte 1024, where a bare volume has
        // its own header. Its fields must lead to the embedded volume's true start and size.
        std::memcpy(&mdb, image.data() + 1024, sizeof mdb);
        HfsPlusConversions::convertMDB(mdb);
        ASSERT_TRUE(HfsWrapperGeometry::wrapsHfsPlus(mdb));
        EXPECT_EQ(HfsWrapperGeometry::embeddedStartSector(mdb, 0, g.sectorSize), where.volumeStartSector());
        EXPECT_EQ(HfsWrapperGeometry::embeddedSectorCount(mdb, g.sectorSize) * g.sectorSize, where.volumeBytes);
        EXPECT_EQ(std::memcmp(image.data() + 1024, image.data() + image.size() - 1024, 162), 0) << "alternate MDB";
    }

    // The reader is given the volume's place within the image, so the checks below are the same
    // with and without a wrapper.
    HfsImageReader reader(image, where.volumeOffset, where.volumeBytes);
    ASSERT_TRUE(reader.open());
    const VolumeInformationBlock& vib = reader.vib();
    // Unary plus hands the macro a plain value instead of a reference into the header structure,
    // and makes one-byte fields print as numbers on failure.
    EXPECT_EQ(+vib.signature, g.kind == HfsKind::HfsX ? kHFSXSigWord : kHFSPlusSigWord);
    EXPECT_EQ(+vib.version, g.kind == HfsKind::HfsX ? 5 : 4);
    EXPECT_EQ(+vib.blockSize, g.blockSize);
    EXPECT_EQ(+vib.totalBlocks, where.totalBlocks);
    EXPECT_EQ(+vib.freeBlocks, where.freeBlocks);
    EXPECT_EQ(+vib.fileCount, contents.files.size());
    EXPECT_EQ(+vib.folderCount, contents.folders.size());
    EXPECT_EQ(bool(vib.attributes & kHFSVolumeJournaledBit), g.journal);
    EXPECT_EQ(std::memcmp(image.data() + where.volumeOffset + 1024,
                  image.data() + where.volumeOffset + where.volumeBytes - 1024, 512),
        0)
        << "alternate header";

    // The bitmap marks exactly the blocks not counted free.
    std::vector<uint8_t> bitmap = reader.forkBytes(kHFSAllocationFileID, 0, vib.allocationFile);
    // Bits run from the highest down: block 9 is bit 0x40 of byte 1. A clear bit is a free block,
    // and the count has to equal the header's.
    uint32_t freeBits = 0;
    for (uint32_t blk = 0; blk < vib.totalBlocks; ++blk)
        freeBits += (bitmap[blk / 8] & (0x80 >> (blk % 8))) ? 0 : 1;
    EXPECT_EQ(freeBits, +vib.freeBlocks);

    const BTHeaderRecord& cat = reader.catalogHeader();
    EXPECT_EQ(+cat.nodeSize, g.catalogNodeSize);
    EXPECT_EQ(+cat.treeDepth, where.catalog.depth);
    if (g.catalogDepth) {
        EXPECT_EQ(+cat.treeDepth, g.catalogDepth);
    }
    EXPECT_EQ(+cat.rootNode, where.catalog.rootNode);
    EXPECT_EQ(+cat.firstLeafNode, where.catalog.firstLeafNode);
    EXPECT_EQ(+cat.totalNodes, where.catalog.totalNodes);
    EXPECT_EQ(+cat.keyCompareType, g.kind == HfsKind::HfsX ? 0xBC : 0xCF);
    EXPECT_EQ(reader.catalogExtents().size(), g.catalogFragments);
    // Eight extents fit in the volume header and each overflow record holds eight more: 12
    // fragments need (12 − 1) / 8 = 1 record, 17 would need 2.
    EXPECT_EQ(where.catalog.overflowRecords, g.catalogFragments > 8 ? (g.catalogFragments - 1) / 8 : 0);

    // Leaves: kind, height, back links, keys in order, every record once.
    uint32_t previous = 0;
    // Leaves are taken in the layout's order; the first one's back link is 0, as node 0 is the
    // tree header and can't be a leaf.
    for (uint32_t n : where.catalog.leafNodes) {
        BTNodeView leaf(reader.catalogNode(n));
        EXPECT_EQ(+leaf.descriptor().kind, kBTLeafNode);
        EXPECT_EQ(+leaf.descriptor().height, 1);
        EXPECT_EQ(+leaf.descriptor().bLink, previous);
        previous = n;
    }
    std::vector<HfsImageReader::CatalogRecord> records = reader.leafRecords();
    ASSERT_EQ(records.size(), +cat.leafRecords);
    // Every entry has its own record and a thread record, and the root folder adds one entry that
    // contents does not list.
    EXPECT_EQ(records.size(), 2 * (1 + contents.files.size() + contents.folders.size()));
    // Strictly less, so a duplicate key fails as well. The last argument switches to
    // case-sensitive order for HFSX.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LT(HfsRecordEncoder::compareCatalogKeys(records[i - 1].key.parentID,
                      CatalogName::units(records[i - 1].key.nodeName), records[i].key.parentID,
                      CatalogName::units(records[i].key.nodeName), g.kind == HfsKind::HfsX),
            0);

    // Index levels: each record names a child one level down whose first key it carries.
    for (size_t level = 0; level < where.catalog.indexLevels.size(); ++level) {
        // Leaves have height 1, so indexLevels[0] is height 2 and its children are leaves.
        for (uint32_t n : where.catalog.indexLevels[level]) {
            BTNodeView index(reader.catalogNode(n));
            EXPECT_EQ(+index.descriptor().kind, kBTIndexNode);
            EXPECT_EQ(+index.descriptor().height, level + 2);
            for (uint16_t i = 0; i < index.recordCount().value_or(0); ++i) {
                std::optional<uint32_t> child = index.catalogIndexChild(i);
                ASSERT_TRUE(child);
                BTNodeView below(reader.catalogNode(*child));
                EXPECT_EQ(+below.descriptor().height, level + 1);
                std::span<const uint8_t> a = index.recordBytes(i), c = below.recordBytes(0);
                // Key length field plus key. The size check comes first so the comparison can't
                // run past the child's record.
                size_t keyBytes = 2 + readBE16(a.data());
                ASSERT_GE(c.size(), keyBytes);
                EXPECT_EQ(std::memcmp(a.data(), c.data(), keyBytes), 0);
            }
        }
    }

    // The root folder's name through its thread, and every file's bytes.
    const auto& rootThread = records[1];
    // Keys sort by parent id first: the root folder's record, under parent 1, comes first, and its
    // thread, under the root's own id 2 with an empty name, is second.
    ASSERT_TRUE(rootThread.thread);
    EXPECT_EQ(CatalogName::toUtf8(rootThread.thread->nodeName), "Geo \u00e9");
    for (const Contents::File& f : contents.files) {
        const HfsImageReader::CatalogRecord* r = lookup(records, f.path);
        ASSERT_TRUE(r && r->file) << f.path;
        EXPECT_EQ(+r->file->fileID, where.entries[f.id].cnid);
        EXPECT_EQ(reader.forkBytes(r->file->fileID, 0, r->file->dataFork), f.data) << f.path;
        // Fork type 0 is the data fork and 0xFF the resource fork; files without a resource fork
        // must yield no bytes.
        EXPECT_EQ(reader.forkBytes(r->file->fileID, 0xFF, r->file->resourceFork), f.resource) << f.path;
        // An empty file has no extents in the layout, so there is no first one to compare.
        if (!f.data.empty()) {
            EXPECT_EQ(r->file->dataFork.extents[0].startBlock, where.entries[f.id].data.extents[0].startBlock);
        }
    }
    for (const auto& [id, path] : contents.folders) {
        const HfsImageReader::CatalogRecord* r = lookup(records, path);
        ASSERT_TRUE(r && r->folder) << path;
        EXPECT_EQ(+r->folder->folderID, where.entries[id].cnid);
    }

    if (g.journal) {
        // The journal info block is big-endian, while the journal itself starts with a
        // little-endian number. Its offset is counted from the volume's start, so volumeOffset has
        // to be added for a wrapped image.
        const uint8_t* info = image.data() + where.blockOffset(where.journalInfoBlock);
        EXPECT_EQ(readBE32(info), 1u);
        EXPECT_EQ(readBE64(info + 36), where.journalOffset);
        EXPECT_EQ(readBE64(info + 44), where.journalSize);
        EXPECT_EQ(readLE32(image.data() + where.volumeOffset + where.journalOffset), 0x4a4e4c78u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HfsBuilderGeometry,
    ::testing::Values(Geometry{"Plain", 512, 4096, 8192, 4096},
        Geometry{"SmallBlocks", 512, 512, 4096, 512},
        Geometry{"Sector4096", 4096, 4096, 4096, 4096},
        Geometry{"Sector4096BigBlocks", 4096, 16384, 8192, 4096},
        Geometry{"Hfsx", 512, 4096, 4096, 4096, HfsKind::HfsX},
        Geometry{"OneLevel", 512, 4096, 32768, 4096, HfsKind::HfsPlus, 1},
        Geometry{"TwoLevels", 512, 4096, 4096, 4096, HfsKind::HfsPlus, 2},
        Geometry{"ThreeLevels", 512, 4096, 4096, 4096, HfsKind::HfsPlus, 3},
        Geometry{"FourLevels", 512, 2048, 4096, 512, HfsKind::HfsPlus, 4},
        Geometry{"NaturalDepthSmallLeaves", 512, 4096, 4096, 4096, HfsKind::HfsPlus, 0, 2},
        Geometry{"CatalogInTwelveExtents", 512, 4096, 4096, 4096, HfsKind::HfsPlus, 0, 3, 12},
        Geometry{"Journaled", 512, 4096, 8192, 4096, HfsKind::HfsPlus, 0, 0, 1, true},
        Geometry{"Wrapped", 512, 4096, 8192, 4096, HfsKind::HfsPlus, 0, 0, 1, false, true},
        Geometry{"Wrapped4096", 4096, 4096, 8192, 4096, HfsKind::HfsPlus, 0, 0, 1, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HfsImageBuilder, SizesAndReportsWhereThingsLanded)
{
    HfsImageBuilder b;
    b.setFreeBlocks(100);
    Id f = b.addFile(HfsImageBuilder::root, "x", pattern(3 * 4096, 1), {.cnid = 500, .dataFragments = 3});
    Id g = b.addFile(HfsImageBuilder::root, "y", pattern(10, 1));
    std::vector<uint8_t> image;
    HfsImageLayout where = b.build(image);
    EXPECT_GE(where.freeBlocks, 100u);
    EXPECT_EQ(where.entries[f].cnid, 500u);
    // Automatic ids go on from the explicit 500.
    EXPECT_EQ(where.entries[g].cnid, 501u);
    ASSERT_EQ(where.entries[f].data.extents.size(), 3u);
    // Start plus count is the first block after a fragment, so the next one must start past it,
    // with a gap of at least one block.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GT(where.entries[f].data.extents[i].startBlock,
            where.entries[f].data.extents[i - 1].startBlock + where.entries[f].data.extents[i - 1].blockCount)
            << "fragments do not touch";
    EXPECT_EQ(std::memcmp(image.data() + where.blockOffset(where.entries[f].data.extents[1].startBlock),
                  pattern(3 * 4096, 1).data() + 4096, 4096),
        0);
    // Node 0 is the tree header, so 0 would mean that no leaf was reported.
    EXPECT_NE(where.entries[f].catalogLeaf, 0u);
    EXPECT_NE(where.entries[f].threadLeaf, 0u);
}

TEST(HfsImageBuilder, AReformatWritesOnlyTheNewCatalogsNodesInUseIntoTheOldCatalogsExtents)
{
    HfsImageBuilder old;
    // 21 entries with two records each, four to a leaf, fill at least eleven leaves, far more than
    // the new tree needs.
    old.setTotalBlocks(512).setTreeShape(HfsTree::Catalog, {.leafRecordLimit = 4});
    for (int i = 0; i < 20; ++i)
        old.addFile(HfsImageBuilder::root, "old" + std::to_string(i), pattern(100, uint8_t(i)));
    std::vector<uint8_t> image;
    const HfsImageLayout before = old.build(image);
    const std::vector<uint8_t> oldImage = image;

    HfsImageBuilder b;
    b.reformatOver(before).addFile(HfsImageBuilder::root, "new", pattern(10, 1));
    b.addStrayBytes(uint64_t(before.totalBlocks - 3) * before.blockSize, {1, 2, 3});
    // The sink writes over the existing bytes, and whatever the new build does not write keeps its
    // old content.
    MemoryImageSink sink(image, 0, b.imageBytes());
    const HfsImageLayout after = b.build(sink, 0);
    EXPECT_EQ(after.catalog.extents, before.catalog.extents);
    EXPECT_EQ(after.totalBlocks, before.totalBlocks);
    // One leaf in node 1, next to the header in node 0, is the whole new tree; the loop below
    // relies on that when it starts at node 2.
    ASSERT_EQ(after.catalog.leafNodes, std::vector<uint32_t>{1});

    HfsImageReader reader(image);
    ASSERT_TRUE(reader.open());
    std::vector<std::string> names;
    for (const auto& r : reader.leafRecords())
        if (r.file)
            names.push_back(r.name);
    EXPECT_EQ(names, std::vector<std::string>{"new"});
    // Every old node after the new tree's is as it was.
    for (uint32_t n = 2; n < before.catalog.totalNodes; ++n) {
        const uint64_t at = before.nodeOffset(before.catalog, n).value();
        EXPECT_EQ(std::memcmp(image.data() + at, oldImage.data() + at, before.catalog.nodeSize), 0) << n;
    }
    const uint64_t stray = before.blockOffset(before.totalBlocks - 3);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + long(stray), image.begin() + long(stray) + 3),
        (std::vector<uint8_t>{1, 2, 3}));
}

TEST(HfsImageBuilder, RefusesWhatTheFormatCannotHold)
{
    HfsImageBuilder b;
    EXPECT_THROW(b.setBlockSize(3000), std::invalid_argument);
    // The extents file can't describe itself through overflow records, so the eight extents in the
    // volume header are its limit.
    EXPECT_THROW(b.setFileFragments(HfsTree::Extents, 9), std::invalid_argument);
    EXPECT_THROW(b.addFile(HfsImageBuilder::root, std::u16string(256, u'a'), {}), std::invalid_argument);
    Id f = b.addFile(HfsImageBuilder::root, "f", {});
    EXPECT_THROW(b.addFile(f, "g", {}), std::invalid_argument) << "a file is no parent";
    b.addFile(HfsImageBuilder::root, "F", {});
    std::vector<uint8_t> image;
    // The clash is found at build time, because it depends on the kind, which may still change:
    // the same builder succeeds as HFSX just after.
    EXPECT_THROW(b.build(image), std::invalid_argument) << "HFS+ folds case: f and F collide";
    b.setKind(HfsKind::HfsX);
    EXPECT_NO_THROW(b.build(image));
    b.setTotalBlocks(4);
    EXPECT_THROW(b.build(image), std::invalid_argument);
}

TEST(HfsImageBuilder, MapNodesWhenTheHeaderMapIsTooSmall)
{
    HfsImageBuilder b;
    // A 512-byte header node has 256 bytes left for its map, enough for 2048 nodes, so 5000 spare
    // ones force map nodes. The 30 fragments put real records into the tree as well.
    b.setNodeSize(HfsTree::Extents, 512).setSpareNodes(HfsTree::Extents, 5000);
    b.addFile(HfsImageBuilder::root, "frag", pattern(30 * 4096, 2), {.dataFragments = 30});
    std::vector<uint8_t> image;
    HfsImageLayout where = b.build(image);
    ASSERT_FALSE(where.extentsTree.mapNodes.empty());
    HfsImageReader reader(image);
    ASSERT_TRUE(reader.open());
    BTNodeView header(reader.extentsNode(0));
    EXPECT_EQ(+header.descriptor().fLink, where.extentsTree.mapNodes.front());
    BTNodeView map(reader.extentsNode(where.extentsTree.mapNodes.front()));
    EXPECT_EQ(+map.descriptor().kind, kBTMapNode);
    EXPECT_EQ(+reader.extentsHeader().freeNodes, where.extentsTree.freeNodes);
}

TEST(HfsImageBuilder, JournalHoldsNodeCopiesRecognisedByTheirLastSector)
{
    HfsImageBuilder b;
    b.setNodeSize(HfsTree::Catalog, 4096);
    populate(b, 2);
    // Nothing enables the journal explicitly; asking for a node copy brings one. The flipped byte
    // tells the copy from the live node.
    b.addJournalNodeCopy(HfsTree::Catalog, HfsNodeRef::leaf(0), [](std::span<uint8_t> node) { node[100] ^= 0xFF; });
    std::vector<uint8_t> image;
    HfsImageLayout where = b.build(image);
    ASSERT_NE(where.journalInfoBlock, 0u);
    uint64_t offset = *where.nodeOffset(where.catalog, where.catalog.leafNodes[0]);
    std::vector<uint8_t> live(image.begin() + long(offset), image.begin() + long(offset + 4096));

    // A sector whose last two bytes are 14 and whose two before them are greater.
    const uint32_t sector = 512;
    std::vector<uint64_t> copies;
    // A node ends with its record offsets, last to first: the final two bytes give record 0, at 14
    // right after the descriptor, and the two before them record 1. A match is thus a node's last
    // sector, and the node starts 4096 − 512 bytes earlier.
    for (uint64_t at = where.journalOffset; at < where.journalOffset + where.journalSize; at += sector) {
        const uint8_t* s = image.data() + at;
        if (readBE16(s + sector - 2) == 14 && readBE16(s + sector - 4) > 14)
            copies.push_back(at + sector - 4096);
    }
    ASSERT_EQ(copies.size(), 1u);
    std::vector<uint8_t> copy(image.begin() + long(copies[0]), image.begin() + long(copies[0] + 4096));
    EXPECT_EQ(copy[100], uint8_t(live[100] ^ 0xFF));
    // After the one changed byte is put back, the copy must equal the live node in full.
    copy[100] = live[100];
    EXPECT_EQ(copy, live);
    // The block list names the node's home in journal blocks.
    const uint8_t* list = image.data() + copies[0] - 16384;
    // The count includes the leading entry, which names no block, so the node's own entry is the
    // second one, 32 bytes into the list.
    EXPECT_EQ(readLE16(list + 2), 2);
    // Block numbers count 512-byte units from the start of the volume, not of the image.
    EXPECT_EQ(readLE64(list + 32), (offset - where.volumeOffset) / sector);
}

// Reads everything the structures can read of an image, without trusting it.
void readEverything(const std::vector<uint8_t>& image, uint32_t fileID, uint32_t totalBlocks)
{
    // The results are dropped on purpose: the test is that no read hangs or crashes. Both headers
    // are tried, since one of them may be destroyed.
    for (bool alternate : {false, true}) {
        HfsImageReader reader(image);
        if (!reader.open(alternate))
            continue;
        (void)reader.leafRecords();
        for (uint32_t n = 0; n < reader.catalogHeader().totalNodes; ++n)
            (void)reader.records(n);
        (void)reader.overflowExtents(fileID, 0, 8, totalBlocks);
    }
}

// The damage cases' file in 40 fragments (entry 2: after the root and its folder).
constexpr Id fragmented = 2;

struct DamageCase {
    const char* name;
    std::function<void(HfsDamage&, const HfsImageLayout&)> damage; // the layout of the undamaged build
    std::function<void(const std::vector<uint8_t>&, const HfsImageLayout&)> check;
};

class HfsBuilderDamage : public ::testing::TestWithParam<DamageCase> {
protected:
    // A catalog of eight leaves under two index levels, an extents tree of several leaves.
    static void shape(HfsImageBuilder& b)
    {
        b.setNodeSize(HfsTree::Catalog, 4096).setNodeSize(HfsTree::Extents, 512);
        // 24 entries make 48 records, so six to a leaf gives the eight leaves the cases count on.
        b.setTreeShape(HfsTree::Catalog, {.depth = 3, .leafRecordLimit = 6});
        // Of 40 extents, 32 overflow into four records, and at one record a leaf the tree gets
        // four leaves.
        b.setTreeShape(HfsTree::Extents, {.leafRecordLimit = 1});
        Id folder = b.addFolder(HfsImageBuilder::root, "F");
        Id frag = b.addFile(folder, "frag", pattern(40 * 4096, 1), {.dataFragments = 40});
        EXPECT_EQ(frag, fragmented);
        for (int i = 0; i < 21; ++i)
            b.addFile(folder, "f" + std::to_string(i), pattern(100, uint8_t(i)));
    }
};

TEST_P(HfsBuilderDamage, DamagedImagesReadWithoutHarm)
{
    HfsImageBuilder plain;
    // Both builders get the same shape, so node numbers from the undamaged layout also fit the
    // damaged one.
    shape(plain);
    std::vector<uint8_t> image;
    HfsImageLayout undamaged = plain.build(image);
    ASSERT_EQ(undamaged.catalog.leafNodes.size(), 8u);

    HfsImageBuilder b;
    shape(b);
    GetParam().damage(b.damage(), undamaged);
    HfsImageLayout where = b.build(image);
    GetParam().check(image, where);
    readEverything(image, where.entries[fragmented].cnid, where.entries[fragmented].data.totalBlocks);
}

// The walk reads whole leaves of six records each.
size_t recordsInLeaves(const HfsImageLayout& l, size_t leaves)
{
    // A link broken after leaf 1 means two leaves read, or 12 of 48 records; the cap covers a last
    // leaf that is not full.
    return std::min<size_t>(leaves * 6, l.catalog.leafRecords);
}

std::vector<HfsImageReader::CatalogRecord> walk(const std::vector<uint8_t>& image)
{
    HfsImageReader reader(image);
    EXPECT_TRUE(reader.open());
    return reader.leafRecords();
}

INSTANTIATE_TEST_SUITE_P(Switches, HfsBuilderDamage,
    ::testing::Values(
        DamageCase{"BrokenLeafLink", [](HfsDamage& d, const HfsImageLayout&) { d.breakLeafLink(HfsTree::Catalog, 1); },
            [](const auto& image, const HfsImageLayout& l) { EXPECT_EQ(walk(image).size(), recordsInLeaves(l, 2)); }},
        DamageCase{"DanglingLeafLink",
            [](HfsDamage& d, const HfsImageLayout&) { d.setLeafLink(HfsTree::Catalog, 2, 0x7FFFFFFF); },
            [](const auto& image, const HfsImageLayout& l) { EXPECT_EQ(walk(image).size(), recordsInLeaves(l, 3)); }},
        DamageCase{"LeafLinkCycle", [](HfsDamage& d, const HfsImageLayout&) { d.linkLeafBack(HfsTree::Catalog, 4, 1); },
            [](const auto& image, const HfsImageLayout& l) { EXPECT_EQ(walk(image).size(), recordsInLeaves(l, 5)); }},
        DamageCase{"LeafLinkToItself", [](HfsDamage& d, const HfsImageLayout&) { d.linkLeafBack(HfsTree::Catalog, 0, 0); },
            [](const auto& image, const HfsImageLayout& l) { EXPECT_EQ(walk(image).size(), recordsInLeaves(l, 1)); }},
        DamageCase{"LeafLinkToTheRoot",
            [](HfsDamage& d, const HfsImageLayout& l) { d.setLeafLink(HfsTree::Catalog, 0, l.catalog.rootNode); },
            [](const auto& image, const HfsImageLayout& l) { EXPECT_EQ(walk(image).size(), recordsInLeaves(l, 1)); }},
        DamageCase{"RecordCountPastTheNode",
            [](HfsDamage& d, const HfsImageLayout&) { d.setRecordCount(HfsTree::Catalog, HfsNodeRef::leaf(1), 0xFFFF); },
            [](const auto& image, const HfsImageLayout& l) {
                HfsImageReader r(image);
                ASSERT_TRUE(r.open());
                // The leaf with the impossible count gives nothing, but its link is intact and the
                // walk goes on: 48 − 6 = 42 records.
                EXPECT_TRUE(r.records(l.catalog.leafNodes[1]).empty());
                EXPECT_EQ(r.leafRecords().size(), l.catalog.leafRecords - 6);
            }},
        DamageCase{"RecordCountLarger",
            [](HfsDamage& d, const HfsImageLayout&) { d.setRecordCount(HfsTree::Catalog, HfsNodeRef::leaf(1), 200); },
            [](const auto& image, const HfsImageLayout& l) {
                HfsImageReader r(image);
                ASSERT_TRUE(r.open());
                // 200 offsets would fit in a 4096-byte node, so the count is not impossible in
                // itself. The offsets past the real ones are stray bytes, and just an upper bound
                // can be promised.
                EXPECT_LE(r.records(l.catalog.leafNodes[1]).size(), 200u);
            }},
        DamageCase{"RecordOffsetsOutOfTheirNode",
            [](HfsDamage& d, const HfsImageLayout&) {
                // Three kinds of bad offset: 3 lies inside the 14-byte descriptor, 4095 leaves one
                // byte before the end, and 0xFFFF is outside the 4096-byte node.
                d.setRecordOffset(HfsTree::Catalog, HfsNodeRef::leaf(0), 1, 3);
                d.setRecordOffset(HfsTree::Catalog, HfsNodeRef::leaf(0), 2, 4095);
                d.setRecordOffset(HfsTree::Catalog, HfsNodeRef::leaf(0), 3, 0xFFFF);
            },
            [](const auto& image, const HfsImageLayout& l) {
                HfsImageReader r(image);
                ASSERT_TRUE(r.open());
                auto records = r.records(l.catalog.leafNodes[0]);
                // Records 1 to 3 are dropped one by one, and those left keep their own index: 0, 4
                // and 5.
                ASSERT_EQ(records.size(), 3u);
                EXPECT_EQ(records[0].index, 0);
                EXPECT_EQ(records[1].index, 4);
            }},
        DamageCase{"KeyLengthsOutOfRange",
            [](HfsDamage& d, const HfsImageLayout&) {
                // 3000 is longer than the longest catalog key and 2 shorter than the shortest,
                // which needs 6 bytes for a parent id and an empty name.
                d.setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(0), 0, 3000);
                d.setKeyLength(HfsTree::Catalog, HfsNodeRef::leaf(0), 1, 2);
            },
            [](const auto& image, const HfsImageLayout& l) {
                HfsImageReader r(image);
                ASSERT_TRUE(r.open());
                EXPECT_EQ(r.records(l.catalog.leafNodes[0]).size(), 4u);
            }},
        DamageCase{"DestroyedPrimaryHeader", [](HfsDamage& d, const HfsImageLayout&) { d.destroyPrimaryHeader(); },
            [](const auto& image, const HfsImageLayout& l) {
                HfsImageReader r(image);
                // The reader does not fall back by itself; the caller has to ask for the alternate
                // header.
                EXPECT_FALSE(r.open(false));
                ASSERT_TRUE(r.open(true));
                EXPECT_EQ(r.leafRecords().size(), l.catalog.leafRecords);
            }},
        DamageCase{"ExtentsLeafCycle",
            [](HfsDamage& d, const HfsImageLayout& l) {
                d.linkLeafBack(HfsTree::Extents, uint32_t(l.extentsTree.leafNodes.size() - 1), 0);
            },
            [](const auto& image, const HfsImageLayout& l) {
                HfsImageReader r(image);
                ASSERT_TRUE(r.open());
                const HfsForkLayout& f = l.entries[fragmented].data;
                // Asking for 1000 blocks more than the file has keeps the search going past its
                // last record and into the cycle.
                auto more = r.overflowExtents(l.entries[fragmented].cnid, 0, 8, f.totalBlocks + 1000);
                ASSERT_TRUE(more);
                EXPECT_EQ(more->size(), f.extents.size() - 8) << "every record once, then the walk ends";
            }},
        DamageCase{"ExtentsRootWithoutRecords",
            [](HfsDamage& d, const HfsImageLayout&) { d.setRecordCount(HfsTree::Extents, HfsNodeRef::root(), 0); },
            [](const auto& image, const HfsImageLayout& l) {
                HfsImageReader r(image);
                ASSERT_TRUE(r.open());
                auto more = r.overflowExtents(l.entries[fragmented].cnid, 0, 8, l.entries[fragmented].data.totalBlocks);
                // An empty tree is a result without extents, not a failure.
                ASSERT_TRUE(more);
                EXPECT_TRUE(more->empty());
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// An independent reader: 7-Zip lists and extracts the volume; names and bytes must match.
class HfsBuilderAgainst7zip : public ::testing::TestWithParam<HfsKind> {};

TEST_P(HfsBuilderAgainst7zip, ExtractsTheSameNamesAndBytes)
{
    if (!ExternalTool::available("7zz"))
        GTEST_SKIP() << "7zz (Debian package 7zip) is not installed";
    // Names beyond ASCII need a UTF-8 locale, or the tool may not write them as the paths expect.
    setenv("LC_ALL", "C.UTF-8", 1);
    HfsImageBuilder b;
    b.setVolumeName("Seven").setKind(GetParam());
    Contents contents = populate(b);
    TempDir dir;
    std::string imagePath = dir.file("volume.img");
    b.build(imagePath);

    ExternalTool::Result listing = ExternalTool::run({"7zz", "l", "-slt", imagePath});
    ASSERT_TRUE(listing.ok()) << listing.err << listing.out;
    EXPECT_NE(listing.out.find("Type = HFS"), std::string::npos) << listing.out;

    std::string out = dir.file("out");
    ExternalTool::Result extract = ExternalTool::run({"7zz", "x", "-y", "-o" + out, imagePath});
    ASSERT_TRUE(extract.ok()) << extract.err << extract.out;

    // Files are listed bare and folders with a closing slash, so an entry extracted as the wrong
    // kind is a mismatch. Comparing whole sets catches extra entries as well as lost ones.
    std::set<std::string> expected, extracted;
    for (const auto& f : contents.files)
        expected.insert("Seven/" + f.path);
    for (const auto& [id, path] : contents.folders)
        expected.insert("Seven/" + path + "/");
    expected.insert("Seven/");
    for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
        std::string rel = std::filesystem::relative(e.path(), out).string();
        if (rel.find(':') != std::string::npos)
            continue; // 7-Zip writes resource forks as name:rsrc streams where it can
        extracted.insert(e.is_directory() ? rel + "/" : rel);
    }
    EXPECT_EQ(extracted, expected);
    for (const auto& f : contents.files)
        EXPECT_EQ(FixtureFiles::readAll(out + "/Seven/" + f.path), f.data) << f.path;
}

INSTANTIATE_TEST_SUITE_P(Kinds, HfsBuilderAgainst7zip, ::testing::Values(HfsKind::HfsPlus, HfsKind::HfsX),
    [](const auto& info) { return info.param == HfsKind::HfsX ? std::string("Hfsx") : std::string("HfsPlus"); });

} // namespace
