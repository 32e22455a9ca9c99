#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "FixtureFiles.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "LogCapture.h"
#include "NewDirStore.h"
#include "TempDir.h"
#include "Utf16.h"

#include "BigEndianBytes.h"
#include "ByteReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Id = HfsImageBuilder::EntryId;
using B = BigEndianBytes;

// Deleted files a test put on a builder volume, by the path the scan should give them.
using Contents = std::map<std::string, std::vector<uint8_t>>;

struct Built {
    std::vector<uint8_t> image;
    HfsImageLayout layout;
};

Built build(const HfsImageBuilder& b)
{
    Built out;
    out.layout = b.build(out.image);
    return out;
}

std::unique_ptr<ScannedImage> mounted(std::vector<uint8_t> image, uint32_t sectorSize)
{
    return std::make_unique<ScannedImage>(std::move(image), sectorSize, 0, "Apple_HFS", 0,
        ScannedImage::Medium::MountedVolume);
}

std::vector<HfsExtent> extentsOf(const NewDir* file)
{
    std::vector<HfsExtent> out;
    for (const ExtP* x = file->dataExtList; x; x = x->next)
        if (x->blockCount)
            out.push_back({x->startBlock, x->blockCount});
    return out;
}

// The deleted file at path with all the extents the builder gave it, and its bytes.
const NewDir* expectWhole(const ScannedImage& image, const std::string& path, const HfsEntryLayout& entry,
    const std::vector<uint8_t>& data)
{
    const NewDir* file = image.find(path);
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        EXPECT_EQ(extentsOf(file), entry.data.extents) << path;
        EXPECT_EQ(image.bytesOf(file), data) << path;
    }
    return file;
}

void expectContents(const ScannedImage& image, const Contents& contents)
{
    for (const auto& [path, data] : contents) {
        const NewDir* file = image.find(path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_TRUE(file->deleted) << path;
        EXPECT_EQ(image.bytesOf(file), data) << path;
    }
}

std::vector<std::string> pathsOf(const ScannedTree& tree)
{
    std::vector<std::string> out;
    for (const auto& [path, entry] : tree)
        out.push_back(path);
    return out;
}

// ---- what the journal gives back ----

class DeletedEntries : public ::testing::TestWithParam<uint32_t> {};

// Live files, a deleted file, a deleted folder with files, a renamed file, a file and a
// folder deleted inside a live folder whose record the same leaf copies hold, and a deleted
// file of twenty fragments whose overflow records only the former extents tree holds.
TEST_P(DeletedEntries, ComeBackFromTheJournalWithTheirBytes)
{
    const uint32_t sector = GetParam();
    HfsImageBuilder b;
    b.setSectorSize(sector).enableJournal();
    Contents deleted;
    auto file = [&](Id parent, const std::string& path, std::vector<uint8_t> data, HfsFileOptions o = {}) {
        Id id = b.addFile(parent, path.substr(path.rfind('/') + 1), data, o);
        if (o.deleted)
            deleted[path] = std::move(data);
        return id;
    };
    Id docs = b.addFolder(HfsImageBuilder::root, "Docs");
    Id keep = file(HfsImageBuilder::root, "keep.txt", testBytes(5000, 1));
    file(docs, "Docs/live.bin", testBytes(9000, 2));
    Id renamed = b.addFile(HfsImageBuilder::root, "new name.txt", testBytes(10000, 3), {.formerName = "old name.txt"});
    Id gone = file(HfsImageBuilder::root, "gone.txt", testBytes(12345, 4), {.deleted = true});
    Id old = b.addFolder(HfsImageBuilder::root, "Old", {.deleted = true});
    file(old, "Old/a.bin", testBytes(4096, 5), {.deleted = true});
    file(old, "Old/b.bin", testBytes(30000, 6), {.deleted = true});
    Id dropped = file(docs, "Docs/dropped.bin", testBytes(7000, 7), {.deleted = true});
    Id trash = b.addFolder(docs, "Trash", {.deleted = true});
    file(trash, "Docs/Trash/t.bin", testBytes(100, 8), {.deleted = true});
    Id frag =
        file(HfsImageBuilder::root, "frag.bin", testBytes(20 * 4096 - 10, 9), {.deleted = true, .dataFragments = 20});
    for (Id id : {gone, old, dropped, trash, frag, renamed})
        b.addJournalFormerCatalogLeaf(id);
    // The renamed file's live copy, and the live file's: passed over.
    b.addJournalCatalogLeaf(renamed).addJournalCatalogLeaf(keep);
    b.addJournalFormerExtentsLeaf(frag, 0);
    Built v = build(b);
    deleted["old name.txt"] = testBytes(10000, 3);

    auto image = mounted(v.image, sector);
    ASSERT_TRUE(image->scanDeleted());
    ScannedTree tree = image->tree();
    EXPECT_EQ(pathsOf(tree),
        (std::vector<std::string>{"Docs", "Docs/Trash", "Docs/Trash/t.bin", "Docs/dropped.bin", "Old", "Old/a.bin",
            "Old/b.bin", "frag.bin", "gone.txt", "old name.txt"}));
    expectContents(*image, deleted);
    expectWhole(*image, "frag.bin", v.layout.entries[frag], deleted["frag.bin"]);
    for (const auto& [path, data] : deleted)
        EXPECT_EQ(image->find(path)->complete, 1) << path;

    const Volume& vol = image->volume();
    EXPECT_EQ(vol.journalStart, v.layout.journalOffset);
    EXPECT_EQ(vol.journalSize, v.layout.journalSize);
    EXPECT_EQ(vol.fileCount, 7u);
    // Docs is met as a folder record of a journal copy, so it is made; its files hang there.
    EXPECT_EQ(vol.folderCount, 3u);
    EXPECT_FALSE(vol.btreeNormalScan);
    EXPECT_GT(vol.maxFileID, v.layout.entries[frag].cnid - 1);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, DeletedEntries, ::testing::Values(512u, 4096u),
    [](const auto& info) { return "Sector" + std::to_string(info.param); });

// The live folder's own record lies in a leaf no copy holds (two records a leaf), so the
// scan never learns of it: what was deleted inside it has no folder to go to.
TEST(DeletedEntriesInLiveFolders, GoUnderLostFoldersAndLostFiles)
{
    HfsImageBuilder b;
    b.setTreeShape(HfsTree::Catalog, {.leafRecordLimit = 2}).enableJournal();
    Id live = b.addFolder(HfsImageBuilder::root, "Live");
    b.addFile(live, "stays.txt", testBytes(300, 1));
    Id folder = b.addFolder(live, "F", {.deleted = true});
    Id f1 = b.addFile(folder, "f1", testBytes(5000, 2), {.deleted = true});
    Id f2 = b.addFile(folder, "f2", testBytes(6000, 3), {.deleted = true});
    Id x = b.addFile(live, "x", testBytes(700, 4), {.deleted = true});
    for (Id id : {folder, f1, f2, x})
        b.addJournalFormerCatalogLeaf(id);
    Built v = build(b);
    for (Id id : {folder, f1, f2, x})
        ASSERT_NE(v.layout.entries[id].formerCatalogLeaf, v.layout.entries[live].formerCatalogLeaf);

    auto image = mounted(v.image, 512);
    ASSERT_TRUE(image->scanDeleted());
    const std::string lost = "Lost Folders/LostFolder" + std::to_string(v.layout.entries[live].cnid);
    EXPECT_EQ(pathsOf(image->tree()),
        (std::vector<std::string>{"Lost Files", "Lost Files/x", "Lost Folders", lost, lost + "/F", lost + "/F/f1",
            lost + "/F/f2"}));
    expectContents(*image,
        {{lost + "/F/f1", testBytes(5000, 2)}, {lost + "/F/f2", testBytes(6000, 3)},
            {"Lost Files/x", testBytes(700, 4)}});
    // The totals above the folder count what it holds.
    EXPECT_EQ(image->find("Lost Folders")->fileCount, 2u);
    EXPECT_EQ(image->find("Lost Folders")->fileSize, 11000u);
    EXPECT_EQ(image->volume().orphEntriesTotal, 4u);
}

// Two folders whose copies name each other as parent (an older and a newer layout): one of
// them goes to "Lost Folders" with the other inside it, and nothing is lost or looped.
TEST(DeletedEntriesInLiveFolders, FoldersNamingEachOtherMakeNoCycle)
{
    HfsImageBuilder b;
    b.enableJournal();
    Id a = b.addFolder(HfsImageBuilder::root, "A", {.cnid = 40, .parentID = 41, .deleted = true});
    Id bFolder = b.addFolder(HfsImageBuilder::root, "B", {.cnid = 41, .parentID = 40, .deleted = true});
    b.addFile(a, "in-a", testBytes(900, 1), {.deleted = true});
    b.addJournalFormerCatalogLeaf(a).addJournalFormerCatalogLeaf(bFolder);
    Built v = build(b);

    auto image = mounted(v.image, 512);
    ASSERT_TRUE(image->scanDeleted());
    ScannedTree tree = image->tree();
    const auto inA = std::find_if(tree.begin(), tree.end(), [](const auto& e) { return e.first.ends_with("/A/in-a"); });
    ASSERT_NE(inA, tree.end());
    EXPECT_TRUE(inA->first.starts_with("Lost Folders/LostFolder"));
    EXPECT_EQ(image->bytesOf(image->find(inA->first)), testBytes(900, 1));
    EXPECT_EQ(std::count_if(tree.begin(), tree.end(), [](const auto& e) { return e.first.ends_with("/B"); }), 1);
}

// ---- what a copy must be ----

struct CopyCase {
    const char* name;
    std::function<void(std::span<uint8_t>)> edit; // of the copied leaf
    bool found;
};

class NodeCopies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(NodeCopies, AreTakenOnlyAsLeavesEndingLikeANode)
{
    HfsImageBuilder b;
    b.enableJournal();
    Id gone = b.addFile(HfsImageBuilder::root, "gone.txt", testBytes(5000, 2), {.deleted = true});
    b.addJournalFormerCatalogLeaf(gone, GetParam().edit);
    Built v = build(b);
    auto image = mounted(v.image, 512);
    ASSERT_TRUE(image->scanDeleted());
    EXPECT_EQ(image->find("gone.txt") != nullptr, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeCopies,
    ::testing::Values(CopyCase{"Leaf", [](std::span<uint8_t>) {}, true},
        CopyCase{"IndexNodeHeight", [](std::span<uint8_t> n) { n[9] = 2; }, false},
        CopyCase{"IndexNodeKind", [](std::span<uint8_t> n) { n[8] = 0; }, false},
        CopyCase{"Of255Records", [](std::span<uint8_t> n) { B::put16(n, 10, 255); }, false},
        CopyCase{"ReservedNotZero", [](std::span<uint8_t> n) { B::put16(n, 12, 1); }, false},
        // The last four bytes 00 0E 00 0E end no node.
        CopyCase{"LastFourBytes000E000E", [](std::span<uint8_t> n) { B::put16(n, n.size() - 4, 14); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileRecordCase {
    const char* name;
    const char* fileName;
    HfsFileOptions options;
    std::vector<uint8_t> data;
};

class DeletedFileRecords : public ::testing::TestWithParam<FileRecordCase> {};

TEST_P(DeletedFileRecords, MakeNoNodeWithoutData)
{
    HfsImageBuilder b;
    b.enableJournal();
    HfsFileOptions o = GetParam().options;
    o.deleted = true;
    Id file = b.addFile(HfsImageBuilder::root, GetParam().fileName, GetParam().data, o);
    b.addJournalFormerCatalogLeaf(file);
    auto image = mounted(build(b).image, 512);
    ASSERT_TRUE(image->scanDeleted());
    EXPECT_TRUE(image->tree().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeletedFileRecords,
    ::testing::Values(FileRecordCase{"Empty", "empty", {}, {}},
        FileRecordCase{"BlocksPastTheLength", "long", {.recordedTotalBlocks = 3}, testBytes(5000, 1)},
        FileRecordCase{"DesktopStore", ".DS_Store", {}, testBytes(5000, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// The same copy met twice, and a deleted file whose folder the first copy gave: one node
// each, under their folder, counted once; the bar runs over every sector of the journal.
TEST(DeletedEntries, AreTakenOnceFromCopiesMetAgain)
{
    HfsImageBuilder b;
    b.enableJournal({.size = 8 << 20});
    Id old = b.addFolder(HfsImageBuilder::root, "Old", {.deleted = true});
    Id a = b.addFile(old, "a", testBytes(5000, 1), {.deleted = true});
    b.addJournalFormerCatalogLeaf(a).addJournalFormerCatalogLeaf(a).addJournalFormerCatalogLeaf(old);
    auto image = mounted(build(b).image, 512);
    ASSERT_TRUE(image->scanDeleted());
    EXPECT_EQ(pathsOf(image->tree()), (std::vector<std::string>{"Old", "Old/a"}));
    const Volume& v = image->volume();
    EXPECT_EQ(v.fileCount, 1u);
    EXPECT_EQ(v.folderCount, 1u);
    EXPECT_EQ(v.dataSize, 5000u);
    EXPECT_EQ(image->find("Old")->fileSize, 5000u);
    bool barOverTheJournal = false;
    for (const RecordingController::Call& c : image->controller().calls())
        if (c.name == "updateProgress:" && c.argument.dict()->contains("BarMaxValue")
            && c.argument.dict()->uint64ForKey("BarMaxValue") == 16384)
            barOverTheJournal = true;
    EXPECT_TRUE(barOverTheJournal);
}

// ---- the live-file index ----

// A live file whose overflow extents cannot be found is left out of the index, so its
// journal copy counts as deleted; two live records of one identifier leave one node in the
// index and free the other.
TEST(LiveFileIndex, HoldsTheLiveFilesWhoseExtentsAddUp)
{
    HfsImageBuilder b;
    b.enableJournal();
    Id broken = b.addFile(HfsImageBuilder::root, "broken.bin", testBytes(12 * 4096, 1), {.dataFragments = 12});
    Id whole = b.addFile(HfsImageBuilder::root, "whole.bin", testBytes(4096, 2));
    b.addFile(HfsImageBuilder::root, "twin.bin", testBytes(100, 3), {.cnid = 60, .thread = false});
    b.addFile(HfsImageBuilder::root, "twin2.bin", testBytes(200, 4), {.cnid = 60, .thread = false});
    // The overflow record names another file.
    b.damage().editNode(HfsTree::Extents, HfsNodeRef::leaf(0), [](std::span<uint8_t> n) { B::put32(n, 18, 999); });
    b.addJournalCatalogLeaf(broken).addJournalCatalogLeaf(whole);
    Built v = build(b);
    auto image = mounted(v.image, 512);
    Volume& vol = image->volume();
    vol.fillVIB();
    ASSERT_EQ(vol.checkCatalogAndExtentsFile(), HfsReadResult::Ok);
    vol.startMakingTreeDeletedFileScan();
    ASSERT_TRUE(vol.btreeNormalScan);
    EXPECT_EQ(vol.btreeNormalScan->retrieveKeyField(v.layout.entries[broken].cnid), nullptr);
    EXPECT_NE(vol.btreeNormalScan->retrieveKeyField(v.layout.entries[whole].cnid), nullptr);
    ItemType* twin = vol.btreeNormalScan->retrieveKeyField(60);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->dir()->fileSize, 100u);
    EXPECT_EQ(vol.fileCount, 0u);

    // One controller at a time.
    image.reset();
    image = mounted(v.image, 512);
    ASSERT_TRUE(image->scanDeleted());
    EXPECT_TRUE(image->tree().contains("broken.bin"));
    EXPECT_FALSE(image->tree().contains("whole.bin"));
}

// ---- the extents past the eighth ----

// A deleted file of 48 fragments has five overflow records, two a leaf: [0 1] [2 3] [4 and
// another file's]. How the copies of those leaves are ordered in the journal decides which
// records continue the file at once and which wait as fragments.
struct ExtentsCase {
    const char* name;
    std::vector<size_t> leafOrder; // the overflow record whose leaf is copied, in journal order
    bool complete; // covered without a fragment
};

class JournalExtents : public ::testing::TestWithParam<ExtentsCase> {};

TEST_P(JournalExtents, GiveTheDeletedFileAllItsExtents)
{
    const ExtentsCase& c = GetParam();
    HfsImageBuilder b;
    b.setTreeShape(HfsTree::Extents, {.leafRecordLimit = 2}).enableJournal();
    const std::vector<uint8_t> data = testBytes(48 * 4096 - 77, 3);
    Id d = b.addFile(HfsImageBuilder::root, "d.bin", data,
        {.deleted = true, .dataFragments = 48, .resource = testBytes(12 * 4096, 4), .resourceFragments = 12});
    b.addFile(HfsImageBuilder::root, "e.bin", testBytes(24 * 4096, 5), {.dataFragments = 24});
    b.addJournalFormerCatalogLeaf(d);
    for (size_t record : c.leafOrder)
        b.addJournalFormerExtentsLeaf(d, record);
    Built v = build(b);
    ASSERT_EQ(v.layout.entries[d].formerOverflowLeaves.size(), 5u);

    auto image = mounted(v.image, 512);
    ASSERT_TRUE(image->scanDeleted());
    if (const NewDir* file = expectWhole(*image, "d.bin", v.layout.entries[d], data)) {
        EXPECT_EQ(file->complete, c.complete ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, JournalExtents,
    ::testing::Values(ExtentsCase{"InOrder", {0, 2, 4}, true},
        // The records of the later leaves wait and are joined in one pass.
        ExtentsCase{"LastLeavesFirst", {4, 2, 0}, false},
        // Fragments from 40 and 24 in that order: the first pass joins 24, the second 40.
        ExtentsCase{"TwoPasses", {4, 0, 2}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- copies cut by the journal's end ----

class WrappedCopy : public ::testing::TestWithParam<HfsTree> {};

// The ring goes on after the journal header: a copy whose start lies at the journal's end is
// read from there and from after the header, never from the header or past the journal.
TEST_P(WrappedCopy, IsReadAcrossTheJournalsEnd)
{
    const bool catalogWraps = GetParam() == HfsTree::Catalog;
    HfsImageBuilder b;
    b.setNodeSize(HfsTree::Catalog, 4096);
    const uint64_t journalBytes = 256 * 1024;
    const uint64_t blockList = 16384;
    // Each transaction is its block list header and one 4096-byte node; the wrapped node has
    // 2048 bytes at the end and the rest after the header.
    const uint64_t first = catalogWraps ? journalBytes - blockList - 2048 : journalBytes - 2 * blockList - 4096 - 2048;
    b.enableJournal({.size = journalBytes, .firstTransactionAt = first});
    const std::vector<uint8_t> data = testBytes(12 * 4096, 6);
    Id d = b.addFile(HfsImageBuilder::root, "w.bin", data, {.deleted = true, .dataFragments = 12});
    // A leaf copy is known by its first two records.
    b.addFile(HfsImageBuilder::root, "x.bin", testBytes(10 * 4096, 7), {.dataFragments = 10});
    b.addJournalFormerCatalogLeaf(d).addJournalFormerExtentsLeaf(d, 0);
    Built v = build(b);
    ASSERT_EQ(v.layout.journalBlockListSize, blockList);
    // The copy really is cut: its first half ends the journal, its second follows the header.
    const uint8_t* journal = v.image.data() + v.layout.journalOffset;
    const uint8_t* tail = journal + journalBytes - 2048;
    if (catalogWraps)
        EXPECT_EQ(readBE16(journal + v.layout.journalHeaderSize + 2048 - 2), 14);
    else
        EXPECT_EQ(readBE16(tail + 14), 10);
    EXPECT_EQ(int8_t(tail[8]), -1);

    auto image = mounted(v.image, 512);
    ASSERT_TRUE(image->scanDeleted());
    expectWhole(*image, "w.bin", v.layout.entries[d], data);
}

INSTANTIATE_TEST_SUITE_P(Copies, WrappedCopy, ::testing::Values(HfsTree::Catalog, HfsTree::Extents),
    [](const auto& info) { return info.param == HfsTree::Catalog ? std::string("Catalog") : std::string("Extents"); });

// ---- the journal's place, from the disk ----

struct JournalCheck {
    const char* name;
    std::function<void(Built&)> damage;
    bool searched; // the journal, or what of it lies inside the volume, is searched
    const char* logLine; // the start of the line that says why
};

class JournalChecks : public ::testing::TestWithParam<JournalCheck> {};

TEST_P(JournalChecks, EndCleanlyWithTheTreeIntact)
{
    HfsImageBuilder b;
    b.enableJournal();
    b.addFile(HfsImageBuilder::root, "live.txt", testBytes(100, 1));
    Id gone = b.addFile(HfsImageBuilder::root, "gone.txt", testBytes(5000, 2), {.deleted = true});
    b.addJournalFormerCatalogLeaf(gone);
    Built v = build(b);
    GetParam().damage(v);

    LogCapture log;
    auto image = mounted(v.image, 512);
    ASSERT_TRUE(image->scanDeleted());
    const Volume& vol = image->volume();
    ASSERT_NE(vol.dirRoot, nullptr);
    EXPECT_EQ(vol.dirRoot->fileID, 2u);
    EXPECT_EQ(image->find("gone.txt") != nullptr, GetParam().searched);
    EXPECT_LE(vol.journalStart + vol.journalSize, v.layout.volumeBytes);
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [&](const std::string& l) { return l.starts_with(GetParam().logLine); }));
}

void putHeader32(Built& v, size_t at, uint32_t value)
{
    B::put32(std::span<uint8_t>(v.image).subspan(1024), at, value);
}

void putInfo64(Built& v, size_t at, uint64_t value)
{
    B::put64(std::span<uint8_t>(v.image).subspan(v.layout.blockOffset(v.layout.journalInfoBlock)), at, value);
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalChecks,
    ::testing::Values(JournalCheck{"NotJournaled",
                          [](Built& v) { putHeader32(v, 4, readBE32(v.image.data() + 1028) & ~(1u << 13)); }, false,
                          "The volume has no journal"},
        JournalCheck{"InfoBlockOutsideTheVolume", [](Built& v) { putHeader32(v, 12, v.layout.totalBlocks + 5); }, false,
            "The journal info block lies outside"},
        JournalCheck{"JournalOutsideTheVolume", [](Built& v) { putInfo64(v, 36, v.layout.volumeBytes + 512); }, false,
            "The journal starts outside"},
        JournalCheck{"JournalSizePastTheVolume", [](Built& v) { putInfo64(v, 44, uint64_t(1) << 60); }, true,
            "The journal runs past the end"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- reads that fail ----

// A sector of one copy cannot be read: that copy is skipped (its bytes are not the last
// read's), and the 1 MiB read around it falls back to single sectors, so the other copy is
// found.
TEST(JournalReadFailures, SkipOnlyWhatCannotBeRead)
{
    HfsImageBuilder b;
    b.setTreeShape(HfsTree::Catalog, {.leafRecordLimit = 2}).enableJournal();
    Id first = b.addFile(HfsImageBuilder::root, "a-first.txt", testBytes(5000, 1), {.deleted = true});
    b.addFolder(HfsImageBuilder::root, "b-spacer", {.deleted = true});
    Id second = b.addFile(HfsImageBuilder::root, "z-second.txt", testBytes(6000, 2), {.deleted = true});
    b.addJournalFormerCatalogLeaf(first).addJournalFormerCatalogLeaf(second);
    Built v = build(b);
    ASSERT_NE(v.layout.entries[first].formerCatalogLeaf, v.layout.entries[second].formerCatalogLeaf);

    // The first transaction's node lies after its block list header.
    const uint64_t node = v.layout.journalOffset + v.layout.journalHeaderSize + v.layout.journalBlockListSize;
    auto image = mounted(v.image, 512);
    image->device().failSector(ScannedImage::kDisk, node / 512 + 3, 512);
    ASSERT_TRUE(image->scanDeleted());
    EXPECT_EQ(image->find("a-first.txt"), nullptr);
    EXPECT_EQ(image->bytesOf(image->find("z-second.txt")), testBytes(6000, 2));
}

// ---- a real journal ----

TEST(DeletedFileScanRealImage, JournaledGen1EndsCleanlyOverItsJournal)
{
    TempDir dir;
    auto path = FixtureFiles::unzip("hfsplus-journaled-gen1.zip", "image.gen1.dmg", dir.path());
    ASSERT_FALSE(path.empty());
    auto image = mounted(FixtureFiles::readAll(path), 512);
    ASSERT_TRUE(image->scanDeleted());
    const Volume& vol = image->volume();
    EXPECT_EQ(vol.journalStart, 12288u);
    EXPECT_EQ(vol.journalSize, 8u << 20);
    // The journal holds an older file1.txt (23 bytes where the live one has 28) and the
    // folder records of the leaves it copied, .Trashes/501 among them, which the catalog no
    // longer lists.
    ScannedTree tree = image->tree();
    std::vector<std::string> files;
    for (const auto& [p, e] : tree)
        if (!e.folder)
            files.push_back(p);
    EXPECT_EQ(files, std::vector<std::string>{"file1.txt"});
    const std::string older = "This is file 1 - snarf\n";
    EXPECT_EQ(image->bytesOf(image->find("file1.txt")), std::vector<uint8_t>(older.begin(), older.end()));
    EXPECT_EQ(image->find("file1.txt")->complete, 1);
    EXPECT_TRUE(tree.contains(".Trashes/501"));
}

} // namespace
