/*
 * Checks where entries end up when their parent folder is not known at the time they are read.
 * Such entries wait in a separate orphan tree until a later pass hangs them under their real
 * parent or, failing that, under "Lost Files" or "Lost Folders". Those that get no place stay with
 * the Volume under dirUnplacedOrphans. The first tests scan a built HFS image from end to end,
 * while the others fill the orphan tree by hand and call the passes directly. Names, totals and
 * parent pointers are compared after placing.
 */
#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "HfsImageBuilder.h"
#include "HfsScanSupport.h"
#include "NewDirStore.h"
#include "RecordingController.h"
#include "TestTrees.h"
#include "Utf16.h"
#include "Volume.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

// Builds the image and scans it with 512-byte sectors. The Volume and its nodes live inside the
// returned object, so a test must hold on to it for as long as it reads them.
std::unique_ptr<ScannedImage> scan(const HfsImageBuilder& b)
{
    std::vector<uint8_t> image;
    b.build(image);
    auto scanned = std::make_unique<ScannedImage>(std::move(image), 512);
    EXPECT_TRUE(scanned->scan());
    return scanned;
}

TEST(OrphanEntries, EntriesReadBeforeTheirFolderAndFilesWithoutOneArePlaced)
{
    HfsImageBuilder b;
    auto nine = b.addFolder(HfsImageBuilder::root, "Nine", {.cnid = 900});
    // Keyed by parent 500, the files come before their folder's own record (parent 900).
    auto five = b.addFolder(nine, "Five", {.cnid = 500});
    b.addFile(five, "a.txt", testBytes(5000, 1));
    b.addFile(five, "b.txt", testBytes(10, 2));
    // The two strays have different missing parents but the same name, so they first meet in "Lost
    // Files". The later one has to be renamed there, with the underscore placed before the
    // extension.
    b.addFile(HfsImageBuilder::root, "stray.txt", testBytes(20, 3), {.parentID = 4000});
    b.addFile(HfsImageBuilder::root, "stray.txt", testBytes(30, 4), {.parentID = 4002});
    auto gone = b.addFolder(HfsImageBuilder::root, "Gone", {.cnid = 800, .parentID = 4001});
    b.addFile(gone, "inside.txt", testBytes(40, 5));
    auto image = scan(b);
    const Volume& v = image->volume();
    // The catalog is ordered by parent ID, so a.txt, b.txt and inside.txt (500 and 800), both
    // strays and "Gone" are read without a known parent: six. "Five" is not among them, because
    // "Nine", filed under the root, comes before it.
    EXPECT_EQ(v.orphEntriesTotal, 6u);

    ScannedTree tree = image->tree();
    std::vector<std::string> paths;
    for (const auto& [path, e] : tree)
        paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Lost Files", "Lost Files/inside.txt", "Lost Files/stray.txt",
                         "Lost Files/stray_.txt", "Nine", "Nine/Five", "Nine/Five/a.txt", "Nine/Five/b.txt"}));
    EXPECT_EQ(image->bytesOf(image->find("Nine/Five/a.txt")), testBytes(5000, 1));
    // The 30 bytes identify the stray of parent 4002: the one read first kept its plain name.
    EXPECT_EQ(image->bytesOf(image->find("Lost Files/stray_.txt")).size(), 30u);
    EXPECT_EQ(image->bytesOf(image->find("Lost Files/inside.txt")), testBytes(40, 5));
    for (const char* lost : {"Lost Files", "Lost Files/inside.txt", "Lost Files/stray.txt"})
        EXPECT_TRUE(tree[lost].deleted) << lost;
    EXPECT_FALSE(tree["Nine/Five/a.txt"].deleted);

    // Totals of every folder above a placed entry.
    const NewDir* nineNode = image->find("Nine");
    EXPECT_EQ(nineNode->fileCount, 2u);
    // The total covers every depth: "Five" and its two files. In the same way the root's 8 is the
    // number of paths listed above, and its size is 5000 + 10 + 20 + 30 + 40 = 5100.
    EXPECT_EQ(nineNode->childrenCount, 3u);
    EXPECT_EQ(nineNode->fileSize, 5010u);
    EXPECT_EQ(v.dirRoot->fileCount, 5u);
    EXPECT_EQ(v.dirRoot->fileSize, 5100u);
    EXPECT_EQ(v.dirRoot->childrenCount, 8u);
    EXPECT_EQ(v.dirLostFiles, image->find("Lost Files"));
    // "Gone" stays out of the tree, kept by the Volume.
    ASSERT_NE(v.dirUnplacedOrphans, nullptr);
    EXPECT_EQ(NewDirStore::fileNameOfDir(v.dirUnplacedOrphans->childrenList->dir), u"Gone");
    // Its file was moved to "Lost Files", so the folder is kept empty.
    EXPECT_EQ(v.dirUnplacedOrphans->childrenList->dir->childrenArrayCount, 0u);
}

// A and B name each other as parent, C lies below A, and Self names itself, so no chain of parents
// from these folders reaches the root. Linking them as recorded would close a loop that a walk of
// the tree could not leave. Their files still have to be saved, straight into "Lost Files".
TEST(OrphanEntries, FoldersThatAreEachOthersParentMakeNoCycle)
{
    HfsImageBuilder b;
    auto a = b.addFolder(HfsImageBuilder::root, "A", {.cnid = 600, .parentID = 700});
    auto bb = b.addFolder(HfsImageBuilder::root, "B", {.cnid = 700, .parentID = 600});
    auto c = b.addFolder(a, "C", {.cnid = 610});
    b.addFile(a, "f", testBytes(1, 1));
    b.addFile(bb, "g", testBytes(2, 2));
    b.addFile(c, "h", testBytes(3, 3));
    auto self = b.addFolder(HfsImageBuilder::root, "Self", {.cnid = 650, .parentID = 650});
    b.addFile(self, "s", testBytes(4, 4));
    auto image = scan(b);

    std::vector<std::string> paths;
    for (const auto& [path, e] : image->tree())
        paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Lost Files", "Lost Files/f", "Lost Files/g", "Lost Files/h",
                         "Lost Files/s"}));
    // Climbs from each folder kept aside towards the top and fails if the folder turns up among
    // its own ancestors.
    for (const NewDir* kept : NewDirStore::children(image->volume().dirUnplacedOrphans.get()))
        for (const NewDir* up = kept; up; up = up->pndirPointer)
            ASSERT_NE(up->pndirPointer, kept) << "a folder above itself";
}

// The advanced scan's two runs over entries made by hand, as the fragment search files them.
class AdvancedScanRuns : public ::testing::Test {
protected:
    // Both index fields share one table, so a folder entered through one is found through the
    // other. The root is entered by hand under ID 2, the root folder's ID in HFS, as no scan has
    // done it here.
    void SetUp() override
    {
        volume.btree = std::make_shared<BTreeTableClass>();
        volume.btreeAdvScan = volume.btree;
        volume.btreeOrphAdvScanEntries = std::make_shared<BTreeTableClassOrph>();
        volume.dirRoot = root.get();
        root->btree = volume.btree.get();
        volume.btree->insert(ItemType(2, root.get()));
        volume.sizeInSect = 1 << 20;
        volume.blockSize = 8;
    }
    // Files an entry under its own ID, with the parent's ID kept in the node. The total has to be
    // raised by hand along with the insert. A file of size 0 gets no extent, and a folder has a
    // file count of 0.
    NewDir* entry(uint16_t type, uint32_t id, uint32_t parent, const std::u16string& name, uint64_t size = 0)
    {
        NewDir* n = makeNode(type, name, id);
        n->parentID = parent;
        n->fileSize = size;
        n->fileCount = type == kNewDirFile ? 1 : 0;
        if (type == kNewDirFile && size)
            NewDirStore::addDataExtStartBlock(100, 1, n);
        volume.btreeOrphAdvScanEntries->insert(ItemTypeOrph(id, n));
        ++volume.orphAdvScanEntriesTotal;
        return n;
    }
    // Lists the tree depth first, a folder before its contents and siblings in list order, so the
    // expected lists also check the order of placing.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        std::function<void(const NewDir*, const std::string&)> walk = [&](const NewDir* f, const std::string& at) {
            for (NewDir* child : NewDirStore::children(f)) {
                out.push_back(at + Utf16::toUtf8(NewDirStore::fileNameView(child)));
                // The path for the next level is a new string made before the call, so it stays
                // valid when deeper entries make the vector grow.
                walk(child, out.back() + "/");
            }
        };
        walk(root.get(), "");
        return out;
    }

    RecordingController controller;
    Tree root = makeRoot();
    Volume volume;
};

// F1 and F2 have the same missing parent 1234, yet each gets a lost folder of its own, the second
// with an underscore. P and Q name each other as parent; the loop is cut by putting Q under
// "LostFolder300", with P and its file y still below it. The file w has no known parent at all and
// goes to "Lost Files".
TEST_F(AdvancedScanRuns, FoldersGoUnderLostFoldersAndFilesUnderLostFiles)
{
    entry(kNewDirFolder, 100, 1234, u"F1");
    entry(kNewDirFolder, 101, 1234, u"F2");
    entry(kNewDirFile, 200, 100, u"x", 10);
    NewDir* empty = entry(kNewDirFile, 201, 999, u"z", 0);
    entry(kNewDirFile, 202, 300, u"y", 5);
    entry(kNewDirFolder, 300, 301, u"P");
    entry(kNewDirFolder, 301, 300, u"Q");
    entry(kNewDirFile, 203, 4444, u"w", 7);

    volume.processOrphanAdvScanEntriesWithIncrement(true, false);
    volume.processOrphanAdvScanEntriesRun2WithIncrement(true, false);

    EXPECT_EQ(paths(), (std::vector<std::string>{"Lost Files", "Lost Files/w", "Lost Folders",
                           "Lost Folders/LostFolder1234", "Lost Folders/LostFolder1234/F1",
                           "Lost Folders/LostFolder1234/F1/x", "Lost Folders/LostFolder1234_",
                           "Lost Folders/LostFolder1234_/F2", "Lost Folders/LostFolder300",
                           "Lost Folders/LostFolder300/Q", "Lost Folders/LostFolder300/Q/P",
                           "Lost Folders/LostFolder300/Q/P/y"}));
    // Lost Files 1; P; two folders each for F1, F2 and Q.
    EXPECT_EQ(volume.folderCount, 8u);
    EXPECT_EQ(volume.fileCount, 3u);
    // The sizes of x, y and w: 10 + 5 + 7.
    EXPECT_EQ(volume.dataSize, 22u);
    EXPECT_EQ(root->fileCount, 3u);
    // A file of size 0 is not placed; the Volume keeps it.
    EXPECT_EQ(empty->pndirPointer, volume.dirUnplacedOrphans.get());
}

// All 1000 folders ask for the same lost folder name, so the names must run from no underscore to
// 999 of them. The set drops duplicates, so a clash would leave it smaller than the expected one.
TEST_F(AdvancedScanRuns, ManyFoldersOfOneLostParentEachGetTheirOwnLostFolder)
{
    constexpr uint32_t kFolders = 1000;
    for (uint32_t i = 0; i < kFolders; ++i)
        entry(kNewDirFolder, 100 + i, 1234, u"F" + std::u16string(1, char16_t(u'a' + i % 26)));

    volume.processOrphanAdvScanEntriesRun2WithIncrement(true, false);

    std::set<std::u16string> names;
    for (const NewDir* lostFolder : NewDirStore::children(volume.dirLostFolders)) {
        names.insert(NewDirStore::fileNameOfDir(lostFolder));
        EXPECT_EQ(lostFolder->childrenArrayCount, 1u);
    }
    std::set<std::u16string> expected;
    for (uint32_t k = 0; k < kFolders; ++k)
        expected.insert(u"LostFolder1234" + std::u16string(k, u'_'));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(volume.dirLostFolders->childrenArrayCount, kFolders);
}

// The orphan pass over entries made by hand, into a "Lost Files" that already holds files.
TEST(OrphanEntries, ManySameNamedFilesGetUniqueNamesInLostFiles)
{
    RecordingController controller;
    Tree root = makeRoot();
    Volume volume;
    volume.btree = std::make_shared<BTreeTableClass>();
    volume.btreeOrph = std::make_shared<BTreeTableClassOrph>();
    volume.dirRoot = root.get();
    root->btree = volume.btree.get();
    volume.btree->insert(ItemType(2, root.get()));
    NewDir* lostFiles = addFolder(root.get(), u"Lost Files");
    // The existing folder gets an ID and an index entry by hand, as a scanned folder would have.
    // The pass has to find and reuse it, not make a second "Lost Files".
    lostFiles->fileID = 7;
    lostFiles->btree = volume.btree.get();
    volume.btree->insert(ItemType(7, lostFiles));
    NewDir* firstImage = addFile(lostFiles, u"IMG.jpg", 1);
    addFile(lostFiles, u"IMG_.jpg", 1);
    addFile(lostFiles, u"notes__", 1);

    // Each repeat is one underscore longer, so the same-named groups stay a few thousand long.
    struct Group {
        std::u16string head, tail;
        uint32_t count;
        // How many names of this group's pattern are in "Lost Files" beforehand. It is 2 for IMG;
        // "notes__" is not counted here but put into the expected names separately.
        uint32_t already;
    };
    std::vector<Group> groups{{u"IMG", u".jpg", 3000, 2}, {u"notes", u"", 3000, 0}};
    for (uint32_t j = 0; j < 1400; ++j)
        groups.push_back({u"f" + Utf16::fromUtf8(std::to_string(j)), u".txt", 10, 0});
    uint32_t id = 1000;
    uint32_t total = 0;
    for (const Group& g : groups)
        for (uint32_t i = 0; i < g.count; ++i) {
            NewDir* n = makeNode(kNewDirFile, g.head + g.tail, id);
            // The IDs run from 1000 to 20999 and the parents from 501000 up, so no parent matches
            // an entry and all the files are bound for "Lost Files".
            n->parentID = 500000 + id;
            n->fileSize = 3;
            n->fileCount = 1;
            volume.btreeOrph->insert(ItemTypeOrph(id++, n));
            ++total;
        }
    ASSERT_EQ(total, 20000u);
    volume.orphEntriesTotal = total;

    volume.processOrphanEntriesWithIncrement(true, false);

    ASSERT_EQ(volume.dirLostFiles, lostFiles);
    EXPECT_EQ(lostFiles->childrenArrayCount, total + 3);
    // A multiset keeps duplicates, so two children with the same name would show up as a
    // difference.
    std::multiset<std::u16string> names;
    for (const NewDir* child : NewDirStore::children(lostFiles)) {
        names.insert(NewDirStore::fileNameOfDir(child));
        EXPECT_EQ(child->pndirPointer, lostFiles);
    }
    // Every group takes the next free underscore counts; "notes__" was there before.
    std::multiset<std::u16string> expected{u"notes__"};
    for (const Group& g : groups) {
        uint32_t underscores = 0;
        for (uint32_t placed = 0; placed < g.count + g.already; ++underscores) {
            std::u16string name = g.head + std::u16string(underscores, u'_') + g.tail;
            // The name with two underscores is taken, so the count moves on without placing a
            // file: the 3000 notes use 0, 1 and 3 to 3000 underscores.
            if (name == u"notes__")
                continue;
            expected.insert(name);
            ++placed;
        }
    }
    EXPECT_EQ(names.size(), expected.size());
    EXPECT_TRUE(names == expected);
    // The two names there before and the 3000 new ones use 0 to 3001 underscores; the first file
    // of the name remembers the highest.
    EXPECT_EQ(firstImage->repeatCount, 3001);
    EXPECT_EQ(volume.fileCount, total);
    // The files made by hand above were never counted in.
    EXPECT_EQ(lostFiles->fileCount, total);
}

} // namespace
