#include "BTreeTableClassOrph.h"
#include "BigEndianBytes.h"
#include "ByteReaders.h"
#include "CatalogFragmentRecord.h"
#include "CatalogFragmentSearch.h"
#include "HfsBTreeWriter.h"
#include "HfsImageBuilder.h"
#include "HfsRecordEncoder.h"
#include "HfsScanSupport.h"
#include "LogCapture.h"
#include "MemoryImageSink.h"
#include "NewDirStore.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using Id = HfsImageBuilder::EntryId;
using B = BigEndianBytes;
constexpr Id kRoot = HfsImageBuilder::root;
constexpr uint32_t kBlock = 4096;

std::vector<uint8_t> bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Every node below root with that name, at any depth.
std::vector<const NewDir*> named(const NewDir* root, const std::u16string& name)
{
    std::vector<const NewDir*> out;
    std::vector<const NewDir*> pending{root};
    while (!pending.empty()) {
        const NewDir* folder = pending.back();
        pending.pop_back();
        for (const NewDir* child : NewDirStore::children(folder)) {
            if (NewDirStore::fileNameView(child) == name)
                out.push_back(child);
            if (child->fileType == kNewDirFolder)
                pending.push_back(child);
        }
    }
    return out;
}

std::u16string nameOf(const NewDir* dir)
{
    return std::u16string(NewDirStore::fileNameView(dir));
}

// The names of the old entries whose folder or file record lies in catalog node n.
std::set<std::u16string> namesInLeaf(const HfsImageLayout& layout, uint32_t node)
{
    std::set<std::u16string> out;
    for (size_t i = 1; i < layout.entries.size(); ++i)
        if (layout.entries[i].catalogLeaf == node)
            out.insert(layout.entries[i].name);
    return out;
}

std::vector<uint8_t> catalogNode(const std::vector<uint8_t>& image, const HfsImageLayout& layout, uint32_t node)
{
    const uint64_t at = layout.nodeOffset(layout.catalog, node).value();
    return {image.begin() + long(at), image.begin() + long(at + layout.catalog.nodeSize)};
}

// ---- volumes whose files are lost ----

// The files of an old volume by name (unique on it), with the name of their folder ("" at
// the root) and their bytes.
struct OldFile {
    std::string folder;
    std::vector<uint8_t> data;
};
using OldFiles = std::map<std::string, OldFile>;

HfsImageBuilder& geometry(HfsImageBuilder& b, uint32_t sectorSize)
{
    return b.setSectorSize(sectorSize).setBlockSize(kBlock).setNodeSize(HfsTree::Catalog, 4096);
}

// Two folders deep, and a dozen leaves of 4096 bytes of eight records each. One file takes an
// identifier that a volume made over it later (numbering from 16 again) gives its own file.
HfsImageBuilder oldVolume(uint32_t sectorSize, OldFiles& files)
{
    HfsImageBuilder b;
    geometry(b, sectorSize).setTotalBlocks(2048).setVolumeName("Old");
    b.setTreeShape(HfsTree::Catalog, {.leafRecordLimit = 8});
    Id photos = b.addFolder(kRoot, "Photos", {.cnid = 40});
    Id year = b.addFolder(photos, "2019", {.cnid = 41});
    Id docs = b.addFolder(kRoot, "Docs", {.cnid = 42});
    auto add = [&](Id parent, const std::string& folder, const std::string& name, std::vector<uint8_t> data,
                   HfsFileOptions o = {}) {
        files[name] = {folder, data};
        b.addFile(parent, name, std::move(data), std::move(o));
    };
    add(kRoot, "", "readme.txt", bytes("read me\n"));
    add(photos, "Photos", "p1.jpg", testBytes(9000, 1));
    add(year, "2019", "beach.jpg", testBytes(20000, 2), {.dataFragments = 3});
    for (uint32_t i = 0; i < 40; ++i)
        add(docs, "Docs", "d" + std::to_string(i) + ".txt", testBytes(100 + 700 * size_t(i), uint8_t(i)),
            {.cnid = i == 30 ? 17u : 0u});
    return b;
}

// The catalog nodes a tree writes: header, map, leaves and index nodes.
std::set<uint32_t> usedNodes(const HfsTreeLayout& tree)
{
    std::set<uint32_t> out{0};
    out.insert(tree.mapNodes.begin(), tree.mapNodes.end());
    out.insert(tree.leafNodes.begin(), tree.leafNodes.end());
    for (const auto& level : tree.indexLevels)
        out.insert(level.begin(), level.end());
    return out;
}

bool overlaps(const std::vector<HfsExtent>& a, const std::vector<HfsExtent>& b)
{
    for (const HfsExtent& x : a)
        for (const HfsExtent& y : b)
            if (x.startBlock < y.startBlock + y.blockCount && y.startBlock < x.startBlock + x.blockCount)
                return true;
    return false;
}

// Each old entry whose record is still on the volume is found once, under its own
// identifier, marked deleted; a file with its size and, where the new volume did not
// write over them, its bytes, inside its old folder when that folder's record is still
// there too. live lists the extents the new volume's files took.
void expectOldEntriesFound(ScannedImage& scanned, const HfsImageLayout& old, const OldFiles& files,
    const std::set<uint32_t>& overwrittenNodes, const std::vector<HfsExtent>& live)
{
    std::set<std::u16string> survivingFolders;
    for (size_t i = 1; i < old.entries.size(); ++i)
        if (old.entries[i].folder && !overwrittenNodes.count(old.entries[i].catalogLeaf))
            survivingFolders.insert(old.entries[i].name);
    size_t checked = 0;
    for (size_t i = 1; i < old.entries.size(); ++i) {
        const HfsEntryLayout& e = old.entries[i];
        if (overwrittenNodes.count(e.catalogLeaf))
            continue;
        SCOPED_TRACE(Utf16::toUtf8(e.name));
        std::vector<const NewDir*> found = named(scanned.volume().dirRoot, e.name);
        ASSERT_EQ(found.size(), 1u);
        const NewDir* n = found.front();
        EXPECT_EQ(n->fileID, e.cnid);
        if (e.folder) {
            EXPECT_EQ(n->fileType, kNewDirFolder);
            continue;
        }
        const OldFile& f = files.at(Utf16::toUtf8(e.name));
        EXPECT_EQ(n->fileType, kNewDirFile);
        EXPECT_EQ(n->fileSize, f.data.size());
        const std::u16string folder = Utf16::fromUtf8(f.folder);
        if (survivingFolders.count(folder)) {
            EXPECT_EQ(nameOf(n->pndirPointer), folder);
        } else {
            EXPECT_EQ(nameOf(n->pndirPointer), u"Lost Files");
            EXPECT_EQ(n->deleted, 1);
        }
        if (!overlaps(e.data.extents, live)) {
            EXPECT_EQ(scanned.bytesOf(n), f.data);
        }
        ++checked;
    }
    EXPECT_GE(checked, 30u);
}

// Exactly one node of each name in the whole tree.
void expectOnce(ScannedImage& scanned, std::initializer_list<std::u16string> names)
{
    for (const std::u16string& name : names)
        EXPECT_EQ(named(scanned.volume().dirRoot, name).size(), 1u) << Utf16::toUtf8(name);
}

// ---- a reformatted volume ----

enum class Headers { Sound, PrimaryDestroyed, BothDestroyed };

struct ReformatCase {
    uint32_t sectorSize;
    Headers headers;
};

void PrintTo(const ReformatCase& c, std::ostream* os)
{
    *os << c.sectorSize << "-byte sectors, headers " << int(c.headers);
}

std::string caseName(const ::testing::TestParamInfo<ReformatCase>& info)
{
    static const char* names[] = {"Sound", "PrimaryDestroyed", "BothDestroyed"};
    return std::string(names[int(info.param.headers)]) + "On" + std::to_string(info.param.sectorSize);
}

class ReformattedVolume : public ::testing::TestWithParam<ReformatCase> {};

// A new, nearly empty catalog written over the old one's extents: its header node and one
// leaf, the old leaves after them left as they were, the old files' blocks free.
TEST_P(ReformattedVolume, OldFilesAndFoldersAreFoundWithTheirNamesSizesAndBytes)
{
    const auto [sectorSize, headers] = GetParam();
    OldFiles files;
    std::vector<uint8_t> image;
    const HfsImageLayout old = oldVolume(sectorSize, files).build(image);
    ASSERT_GE(old.catalog.leafNodes.size(), 6u);

    HfsImageBuilder b;
    geometry(b, sectorSize).setVolumeName("New").reformatOver(old);
    Id folder = b.addFolder(kRoot, "New");
    b.addFile(folder, "new.txt", bytes("new\n"));
    if (headers != Headers::Sound)
        b.damage().destroyPrimaryHeader();
    if (headers == Headers::BothDestroyed)
        b.damage().destroyAlternateHeader();
    MemoryImageSink sink(image, 0, b.imageBytes());
    const HfsImageLayout now = b.build(sink, 0);
    ASSERT_EQ(now.catalog.extents, old.catalog.extents);

    ScannedImage scanned(std::move(image), sectorSize);
    Volume& v = scanned.volume();
    EXPECT_EQ(scanned.scanAdvanced(), headers != Headers::BothDestroyed);

    std::vector<HfsExtent> live = now.allocationFile.extents;
    live.insert(live.end(), now.extentsTree.extents.begin(), now.extentsTree.extents.end());
    for (const HfsEntryLayout& e : now.entries)
        live.insert(live.end(), e.data.extents.begin(), e.data.extents.end());
    expectOldEntriesFound(scanned, old, files, usedNodes(now.catalog), live);
    // The new volume's own entries once each: through the walk while the headers hold, else
    // from its leaf like any other.
    expectOnce(scanned, {u"New", u"new.txt"});
    if (headers == Headers::BothDestroyed) {
        EXPECT_EQ(v.catNodeSize, CatalogFragmentSearch::fallbackSectors(sectorSize));
        EXPECT_EQ(v.blockSize, CatalogFragmentSearch::fallbackSectors(sectorSize));
    } else {
        EXPECT_NE(scanned.find("New/new.txt"), nullptr);
        EXPECT_EQ(scanned.bytesOf(scanned.find("New/new.txt")), bytes("new\n"));
        ASSERT_EQ(v.allocationExt.size(), 1u);
        EXPECT_EQ(v.allocationExt[0].startBlock, now.allocationFile.extents[0].startBlock);
    }
    if (headers != Headers::BothDestroyed) {
        // The walk's leaf is not searched again; the old leaves in the catalog file are.
        EXPECT_FALSE(v.getIfUnusedSectorForCatalogNode(v.catNodeToSector(now.catalog.leafNodes[0])));
        EXPECT_TRUE(v.getIfUnusedSectorForCatalogNode(v.catNodeToSector(old.catalog.leafNodes[1])));
    }
    EXPECT_EQ(nameOf(v.dirLostFolders), u"Lost Folders");
    EXPECT_EQ(v.btreeOrphAdvScanEntries, nullptr);
    EXPECT_EQ(v.orphEntriesTotal, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReformattedVolume,
    ::testing::Values(ReformatCase{512, Headers::Sound}, ReformatCase{4096, Headers::Sound},
        ReformatCase{512, Headers::PrimaryDestroyed}, ReformatCase{4096, Headers::PrimaryDestroyed},
        ReformatCase{512, Headers::BothDestroyed}, ReformatCase{4096, Headers::BothDestroyed}),
    caseName);

// ---- old leaves in free space ----

// The first block after everything the volume allocated.
uint32_t firstFreeBlock(const HfsImageLayout& l)
{
    uint32_t end = 0;
    auto after = [&](const std::vector<HfsExtent>& extents) {
        for (const HfsExtent& e : extents)
            end = std::max(end, e.startBlock + e.blockCount);
    };
    after(l.catalog.extents);
    after(l.extentsTree.extents);
    after(l.allocationFile.extents);
    for (const HfsEntryLayout& e : l.entries)
        after(e.data.extents);
    end = std::max(end, uint32_t((l.journalOffset + l.journalSize + kBlock - 1) / kBlock));
    return end;
}

struct FreeSpaceVolume {
    std::vector<uint8_t> image;
    HfsImageLayout old;
    HfsImageLayout now;
    OldFiles files;
    std::vector<uint32_t> strayBlocks; // where each old leaf went, in leaf order
};

// A journaled volume of a few live files whose free space holds the leaves of an older
// catalog (all but its first) from block firstStray on, spaced, and a stale copy of its own
// leaf; its journal holds a copy of that leaf too.
FreeSpaceVolume freeSpaceVolume(uint32_t sectorSize, bool wrapped, uint32_t firstStray = 0, uint32_t spacing = 3)
{
    FreeSpaceVolume f;
    std::vector<uint8_t> oldImage;
    f.old = oldVolume(sectorSize, f.files).build(oldImage);

    HfsImageBuilder b;
    geometry(b, sectorSize).setTotalBlocks(4096).enableJournal().setVolumeName("Live");
    Id folder = b.addFolder(kRoot, "Live");
    b.addFile(folder, "l1.txt", bytes("one\n"));
    b.addFile(kRoot, "l2.bin", testBytes(5000, 7));
    b.addJournalNodeCopy(HfsTree::Catalog, HfsNodeRef::leaf(0));
    if (wrapped)
        b.enableWrapper();
    std::vector<uint8_t> scratch;
    const HfsImageLayout first = b.build(scratch);
    uint32_t block = std::max(firstStray, firstFreeBlock(first) + 4);
    for (size_t i = 1; i < f.old.catalog.leafNodes.size(); ++i, block += spacing) {
        b.addStrayBytes(uint64_t(block) * kBlock, catalogNode(oldImage, f.old, f.old.catalog.leafNodes[i]));
        f.strayBlocks.push_back(block);
    }
    b.addStrayBytes(uint64_t(block) * kBlock, catalogNode(scratch, first, first.catalog.leafNodes[0]));
    f.now = b.build(f.image);
    return f;
}

std::set<uint32_t> notCopied(const HfsImageLayout& old)
{
    return {0, old.catalog.leafNodes[0]};
}

class OldLeavesInFreeSpace : public ::testing::TestWithParam<std::tuple<uint32_t, bool>> {};

TEST_P(OldLeavesInFreeSpace, GiveTheirEntriesBesideTheLiveTreeWhichIsFoundOnce)
{
    const auto [sectorSize, wrapped] = GetParam();
    FreeSpaceVolume f = freeSpaceVolume(sectorSize, wrapped);
    ScannedImage scanned(std::move(f.image), sectorSize);
    ASSERT_TRUE(scanned.scanAdvanced());

    // No old bytes are on this volume; names, sizes and places are.
    expectOldEntriesFound(scanned, f.old, f.files, notCopied(f.old), {{0, UINT32_MAX}});
    expectOnce(scanned, {u"Live", u"l1.txt", u"l2.bin"});
    EXPECT_NE(scanned.find("Live/l1.txt"), nullptr);
    EXPECT_NE(scanned.find("l2.bin"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Geometries, OldLeavesInFreeSpace,
    ::testing::Combine(::testing::Values(512u, 4096u), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<uint32_t, bool>>& info) {
        return (std::get<1>(info.param) ? "WrappedOn" : "PlainOn") + std::to_string(std::get<0>(info.param));
    });

TEST(CatalogFragmentSearch, AnUnreadableChunkCostsItsNodesOnly)
{
    // Old leaves 16 blocks apart: in the same group of chunks, never in the same chunk.
    FreeSpaceVolume f = freeSpaceVolume(512, false, 0, 16);
    const uint64_t failing = uint64_t(f.strayBlocks[2]) * kBlock;
    ScannedImage scanned(std::move(f.image), 512);
    scanned.device().failBytes(ScannedImage::kDisk, failing, 512);
    LogCapture log;
    ASSERT_TRUE(scanned.scanAdvanced());

    const NewDir* root = scanned.volume().dirRoot;
    for (const std::u16string& name : namesInLeaf(f.old, f.old.catalog.leafNodes[3]))
        EXPECT_TRUE(named(root, name).empty()) << Utf16::toUtf8(name);
    for (size_t leaf : {2u, 4u})
        for (const std::u16string& name : namesInLeaf(f.old, f.old.catalog.leafNodes[leaf]))
            EXPECT_EQ(named(root, name).size(), 1u) << Utf16::toUtf8(name);
    size_t failures = 0;
    for (const std::string& line : log.lines())
        failures += line.rfind("Unable to read", 0) == 0;
    EXPECT_GE(failures, 1u);
    EXPECT_TRUE(scanned.controller().alerts().empty());
}

// ---- nodes at the volume's edges ----

class VolumeEdges : public ::testing::TestWithParam<uint32_t> {};

// A volume without either header inside a larger disk; every read outside it fails.
TEST_P(VolumeEdges, NodesAtTheFirstAndLastSectorsAreFoundAndNothingOutsideIsRead)
{
    const uint32_t sectorSize = GetParam();
    OldFiles files;
    std::vector<uint8_t> oldImage;
    const HfsImageLayout old = oldVolume(sectorSize, files).build(oldImage);
    auto leaf = [&](size_t i) { return catalogNode(oldImage, old, old.catalog.leafNodes.at(i)); };
    const uint64_t before = 16 * kBlock, volume = 256 * kBlock, after = 16 * kBlock;

    struct Placement {
        const char* what;
        int64_t at; // byte of the volume
        size_t leaf;
        bool found;
    };
    const int64_t straddle = sectorSize < kBlock ? int64_t(kBlock / 2) : int64_t(kBlock);
    const std::vector<std::vector<Placement>> layouts = {
        {{"at the first sector", 0, 2, true}, {"at the last sector", int64_t(volume - kBlock), 3, true}},
        {{"across the start", -straddle, 4, false}, {"across the end", int64_t(volume - kBlock) + straddle, 5, false}},
    };
    for (const auto& placements : layouts) {
        std::vector<uint8_t> image(before + volume + after, 0);
        for (const Placement& p : placements) {
            std::vector<uint8_t> node = leaf(p.leaf);
            std::copy(node.begin(), node.end(), image.begin() + long(int64_t(before) + p.at));
        }
        ScannedImage scanned(std::move(image), sectorSize, before / sectorSize, "Apple_HFS", volume / sectorSize);
        scanned.device().failBytes(ScannedImage::kDisk, 0, before);
        scanned.device().failBytes(ScannedImage::kDisk, before + volume, after);
        LogCapture log;
        EXPECT_FALSE(scanned.scanAdvanced());
            for (const Placement& p : placements)
            for (const std::u16string& name : namesInLeaf(old, old.catalog.leafNodes[p.leaf]))
                EXPECT_EQ(named(scanned.volume().dirRoot, name).size(), p.found ? 1u : 0u)
                    << p.what << ": " << Utf16::toUtf8(name);
        for (const std::string& line : log.lines())
            EXPECT_EQ(line.rfind("Unable to read", 0), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, VolumeEdges, ::testing::Values(512u, 4096u));

// ---- the records of one node ----

HfsDates dates()
{
    return HfsDates{};
}

HfsBTreeRecord folderRecord(uint32_t parent, const std::u16string& name, uint32_t id)
{
    return {HfsRecordEncoder::catalogKey(parent, name), HfsRecordEncoder::folderRecord(id, 0, dates())};
}

// A file of blocks blocks in the given extents (the record keeps eight).
HfsBTreeRecord fileRecord(uint32_t parent, const std::u16string& name, uint32_t id, std::vector<HfsExtent> extents,
    uint32_t blocks)
{
    HfsRecordEncoder::Fork data{uint64_t(blocks) * kBlock, blocks, 0, extents};
    return {HfsRecordEncoder::catalogKey(parent, name), HfsRecordEncoder::fileRecord(id, dates(), data, {}, true)};
}

// One leaf node of 4096 bytes holding the records, which must come in key order.
std::vector<uint8_t> leafOf(const std::vector<HfsBTreeRecord>& records)
{
    HfsBTreeParams p;
    p.nodeSize = 4096;
    p.attributes = 6;
    HfsBTreeWriter::Result tree = HfsBTreeWriter(p).write(records, {.depth = 1}, 4);
    return tree.nodes.at(tree.layout.leafNodes.at(0));
}

uint16_t offsetOf(const std::vector<uint8_t>& node, uint16_t record)
{
    return readBE16(node.data() + node.size() - 2 * (record + 1));
}

struct RecordCase {
    const char* name;
    std::function<void(std::vector<uint8_t>& node)> edit;
    CatalogFragmentRecord::Verdict verdict;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class FragmentRecordChecks : public ::testing::TestWithParam<RecordCase> {};

// Record 1 of a leaf whose records 0 and 2 are sound; edits at record 1's offset.
TEST_P(FragmentRecordChecks, VerdictOfRecordOne)
{
    std::vector<uint8_t> node = leafOf({folderRecord(20, u"a", 30), fileRecord(20, u"b", 31, {{100, 2}}, 2),
        fileRecord(20, u"c", 32, {{200, 1}}, 1)});
    GetParam().edit(node);
    const CatalogLeafRecord::Bounds bounds{1ull << 30, kBlock, 512};
    CatalogLeafRecord record;
    EXPECT_EQ(CatalogFragmentRecord::read(BTNodeView(node), 1, bounds, record), GetParam().verdict);
    EXPECT_EQ(CatalogFragmentRecord::read(BTNodeView(node), 0, bounds, record), CatalogFragmentRecord::Verdict::Take);
    EXPECT_TRUE(record.isFolder);
    EXPECT_EQ(record.name, u"a");
}

// Byte offsets inside record 1: key length, parent, name length, name; record type after.
constexpr size_t kParent = 2, kNameLength = 6, kKeyBytes = 10; // key "b": 6 + 2 bytes, and its length field

void at(std::vector<uint8_t>& node, size_t offset, uint16_t value)
{
    B::put16(node, offsetOf(node, 1) + offset, value);
}

void at32(std::vector<uint8_t>& node, size_t offset, uint32_t value)
{
    B::put32(node, offsetOf(node, 1) + offset, value);
}

using V = CatalogFragmentRecord::Verdict;
const RecordCase kRecordCases[] = {
    {"a sound file", [](auto&) {}, V::Take},
    {"key length 4: the next record", [](auto& n) { at(n, 0, 4); }, V::Next},
    {"key length 517: the next record", [](auto& n) { at(n, 0, 517); }, V::Next},
    {"offset 12: the node ends", [](auto& n) { B::put16(n, n.size() - 4, 12); }, V::End},
    {"offset into the offset table", [](auto& n) { B::put16(n, n.size() - 4, uint16_t(n.size() - 6)); }, V::End},
    {"a file record cut by the offset table",
        [](auto& n) {
            std::copy_n(n.begin() + offsetOf(n, 1), 20, n.end() - 40);
            B::put16(n, n.size() - 4, uint16_t(n.size() - 40));
        },
        V::End},
    {"parent 0", [](auto& n) { at32(n, kParent, 0); }, V::End},
    {"name length 0", [](auto& n) { at(n, kNameLength, 0); }, V::Next},
    {"name length 256", [](auto& n) { at(n, kNameLength, 256); }, V::Next},
    {"a name longer than its key", [](auto& n) { at(n, kNameLength, 2); }, V::Next},
    {"a thread record", [](auto& n) { at(n, kKeyBytes, 3); }, V::Next},
    {"parent 1, the root's own record", [](auto& n) { at32(n, kParent, 1); }, V::Next},
    {"a file without a create date", [](auto& n) { at32(n, kKeyBytes + 12, 0); }, V::End},
    {"a file without an identifier", [](auto& n) { at32(n, kKeyBytes + 8, 0); }, V::End},
    {"a file of one block too many", [](auto& n) { at32(n, kKeyBytes + 88 + 12, 3); }, V::Next},
    {"a file larger than the volume",
        [](auto& n) {
            at32(n, kKeyBytes + 88, 1);
            at32(n, kKeyBytes + 88 + 12, (1u << 20) + 2);
        },
        V::Next},
};

INSTANTIATE_TEST_SUITE_P(Cases, FragmentRecordChecks, ::testing::ValuesIn(kRecordCases));

TEST(CatalogFragmentRecord, ADesktopStoreIsPassedOverAndAFolderRecordCutByTheTableEndsTheNode)
{
    const CatalogLeafRecord::Bounds bounds{1ull << 30, kBlock, 512};
    CatalogLeafRecord record;
    std::vector<uint8_t> store = leafOf({fileRecord(20, u".DS_Store", 31, {{100, 1}}, 1)});
    EXPECT_EQ(CatalogFragmentRecord::read(BTNodeView(store), 0, bounds, record), V::Next);

    // Record 0 moved to just before the offset table: its key fits, its folder record not.
    std::vector<uint8_t> cut = leafOf({folderRecord(20, u"a", 30)});
    const size_t limit = cut.size() - 3 - 2;
    const size_t to = limit - 20;
    std::copy_n(cut.begin() + 14, 20, cut.begin() + long(to));
    B::put16(cut, cut.size() - 2, uint16_t(to));
    EXPECT_EQ(CatalogFragmentRecord::read(BTNodeView(cut), 0, bounds, record), V::End);
}

// ---- the search over a small volume ----

// A volume of sectors zero bytes with the node at byte nodeAt; no header.
std::unique_ptr<ScannedImage> blankVolume(uint64_t bytes, std::vector<std::pair<uint64_t, std::vector<uint8_t>>> nodes)
{
    std::vector<uint8_t> image(bytes, 0);
    for (auto& [at, node] : nodes)
        std::copy(node.begin(), node.end(), image.begin() + long(at));
    auto scanned = std::make_unique<ScannedImage>(std::move(image), 512);
    scanned->volume().blockSize = CatalogFragmentSearch::fallbackSectors(512);
    return scanned;
}

TEST(CatalogFragmentSearch, AFileKeepsItsRecordsEightExtentsAndOneWhoseExtentsDoNotAddUpIsPassedOver)
{
    std::vector<HfsExtent> eleven;
    for (uint32_t i = 0; i < 11; ++i)
        eleven.push_back({10 + 3 * i, 2});
    std::vector<uint8_t> node = leafOf({fileRecord(20, u"eleven", 30, eleven, 22),
        fileRecord(20, u"over", 31, {{10, 2}, {20, 2}, {30, 2}}, 5),
        fileRecord(20, u"short", 32, {{10, 2}, {20, 2}}, 5), fileRecord(20, u"sound", 33, {{40, 3}}, 3)});
    auto scanned = blankVolume(1 << 20, {{8 * 4096, node}});
    scanned->volume().makeAdvTree();

    const NewDir* root = scanned->volume().dirRoot;
    ASSERT_EQ(named(root, u"eleven").size(), 1u);
    const NewDir* kept = named(root, u"eleven").front();
    EXPECT_EQ(kept->dataExtCount, 8u);
    EXPECT_EQ(nameOf(kept->pndirPointer), u"Lost Files");
    EXPECT_EQ(named(root, u"sound").size(), 1u);
    EXPECT_TRUE(named(root, u"over").empty());
    EXPECT_TRUE(named(root, u"short").empty());
    EXPECT_EQ(scanned->volume().catNodeSize, 8);
    EXPECT_EQ(scanned->volume().maxFileID, 33u);
}

TEST(CatalogFragmentSearch, ANodeOf255RecordsOrWithItsReservedFieldSetIsPassedOver)
{
    std::vector<uint8_t> sound = leafOf({fileRecord(20, u"sound", 30, {{40, 3}}, 3)});
    std::vector<uint8_t> many = leafOf({fileRecord(20, u"many", 31, {{40, 3}}, 3)});
    B::put16(many, 10, 255);
    std::vector<uint8_t> reserved = leafOf({fileRecord(20, u"reserved", 32, {{40, 3}}, 3)});
    B::put16(reserved, 12, 1);
    auto scanned = blankVolume(1 << 20, {{8 * 4096, sound}, {16 * 4096, many}, {24 * 4096, reserved}});
    scanned->volume().makeAdvTree();

    const NewDir* root = scanned->volume().dirRoot;
    EXPECT_EQ(named(root, u"sound").size(), 1u);
    EXPECT_TRUE(named(root, u"many").empty());
    EXPECT_TRUE(named(root, u"reserved").empty());
}

TEST(CatalogFragmentSearch, CopiesOfAnEntryAreFiledOnceAndFilesOfOneNumberEachOnce)
{
    // The same leaf twice, then one whose file 30 is another file and folder 40 another folder.
    std::vector<uint8_t> first = leafOf({fileRecord(20, u"a", 30, {{40, 3}}, 3), folderRecord(20, u"f", 40)});
    std::vector<uint8_t> later = leafOf({fileRecord(20, u"b", 30, {{50, 1}}, 1), folderRecord(20, u"g", 40)});
    auto scanned = blankVolume(1 << 20, {{8 * 4096, first}, {12 * 4096, first}, {16 * 4096, later}});
    Volume& v = scanned->volume();
    v.searchCatFrags();

    EXPECT_EQ(v.orphAdvScanEntriesTotal, 3u);
    v.processOrphanAdvScanEntriesWithIncrement(true, false);
    v.processOrphanAdvScanEntriesRun2WithIncrement(true, false);
    const NewDir* root = v.dirRoot;
    EXPECT_EQ(named(root, u"a").size(), 1u);
    EXPECT_EQ(named(root, u"b").size(), 1u);
    EXPECT_EQ(named(root, u"f").size(), 1u);
    EXPECT_TRUE(named(root, u"g").empty());
}

TEST(CatalogFragmentSearch, ProgressEveryFiftyChunksOfSixtyThreeSectors)
{
    auto scanned = blankVolume(100'000 * 512, {});
    scanned->volume().makeAdvTree();

    std::vector<DictRef> updates;
    for (const RecordingController::Call& c : scanned->controller().calls())
        if (c.name == "updateProgress:")
            updates.push_back(c.argument.dict());
    ASSERT_EQ(updates.size(), 3u + 31u);
    EXPECT_EQ(updates[0]->stringForKey("Progress Status"), "Searching catalog fragments...");
    EXPECT_EQ(updates[0]->uint64ForKey("Progress Type"), 1u);
    EXPECT_EQ(updates[0]->uint64ForKey("BarDoubleValue", 99), 0u);
    EXPECT_EQ(updates[1]->uint64ForKey("BarMaxValue"), 1587u);
    EXPECT_EQ(updates[1]->uint64ForKey("BarMinValue", 99), 0u);
    EXPECT_EQ(updates[2]->count(), 1u);
    EXPECT_EQ(updates[2]->stringForKey("TimeRemaining", "-"), "");
    for (size_t i = 3; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i]->uint64ForKey("BarDoubleValue"), 50 * (i - 2));
        EXPECT_TRUE(updates[i]->contains("TimeRemaining"));
    }
}

// Raises the volume's stop request when the search's progress reaches a chunk.
class StopAtChunk : public RecordingController {
public:
    StopAtChunk(Volume& v, uint64_t chunk) : v_(v), chunk_(chunk) {}
    void updateProgress(const DictRef& update) override
    {
        RecordingController::updateProgress(update);
        if (update->contains("BarDoubleValue") && update->uint64ForKey("BarDoubleValue") == chunk_
            && update->stringForKey("Progress Status") == "Searching catalog fragments...")
            v_.stopTreeThread = true;
    }

private:
    Volume& v_;
    uint64_t chunk_;
};

TEST(CatalogFragmentSearch, AStopKeepsWhatWasFoundBeforeIt)
{
    // One leaf in chunk 10, one in chunk 60; the stop comes at chunk 50.
    std::vector<uint8_t> early = leafOf({folderRecord(20, u"early folder", 40), fileRecord(40, u"early", 30, {{40, 3}}, 3)});
    std::vector<uint8_t> late = leafOf({fileRecord(20, u"late", 31, {{40, 3}}, 3)});
    auto scanned = blankVolume(8 << 20, {{10 * 63 * 512, early}, {60 * 63 * 512, late}});
    StopAtChunk stop(scanned->volume(), 50);
    scanned->volume().makeAdvTree();

    const NewDir* root = scanned->volume().dirRoot;
    ASSERT_EQ(named(root, u"early").size(), 1u);
    EXPECT_EQ(nameOf(named(root, u"early").front()->pndirPointer), u"Lost Files");
    EXPECT_TRUE(named(root, u"late").empty());
    // The folder found before the stop is kept by the Volume, out of the tree.
    EXPECT_TRUE(named(root, u"early folder").empty());
    EXPECT_EQ(named(scanned->volume().dirUnplacedOrphans.get(), u"early folder").size(), 1u);
}

} // namespace
