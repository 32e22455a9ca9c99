/*
 * Exercises the TreePostProcessing passes on hand-built trees with exact expected totals, on
 * random trees, and on one very wide and one very deep tree. For the random trees, a pass runs on
 * a tree while its plain recursive counterpart from the reference namespace runs on a clone, and
 * the two results are compared node by node. A folder's counts and size cover everything below it,
 * so removing a child has to change the folder and its ancestors, reached through pndirPointer.
 * That is why trees are given consistent totals, by countAsScanned or by hand, before a pass that
 * reads or lowers them.
 */
#include "NewDirStore.h"
#include "TestTrees.h"
#include "TreePostProcessing.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using S = NewDirStore;
using P = TreePostProcessing;

TEST(TreePostProcessing, MediaFilterKeepsMediaFilesOnlyAndLowersTheTotalsAbove)
{
    Tree root = makeRoot();
    NewDir* photos = addFolder(root.get(), u"photos");
    NewDir* deeper = addFolder(photos, u"deeper");
    // The sizes are picked so that a wrong total tells which file was misjudged: the three kept
    // here sum to 60, while the dropped ones add 100, 200, 400 and 800.
    addFile(deeper, u"IMG_0001.JPG", 10);
    addFile(deeper, u"clip.mpeg", 20);
    addFile(deeper, u"book.indd", 30);
    addFile(deeper, u"notes.txt", 100);
    addFile(deeper, u"README", 200);
    // The last extension decides, so this is judged as "gz".
    addFile(deeper, u"archive.tar.gz", 400);
    addFile(deeper, u"", 800);
    addFile(root.get(), u"song.mp3", 1);
    addFile(root.get(), u"x.jpgx", 2);
    countAsScanned(root.get());

    P::removeNonMediaFilesAndFolders(root.get());

    EXPECT_EQ(namesOf(S::children(deeper)), (Names{u"IMG_0001.JPG", u"clip.mpeg", u"book.indd"}));
    EXPECT_EQ(namesOf(S::children(root.get())), (Names{u"photos", u"song.mp3"}));
    EXPECT_EQ(deeper->fileCount, 3u);
    EXPECT_EQ(deeper->childrenCount, 3u);
    EXPECT_EQ(deeper->fileSize, 60u);
    EXPECT_EQ(photos->fileCount, 3u);
    // The subfolder itself counts as an entry: deeper plus its three files make 4. Root adds
    // photos and song.mp3 and so reaches 6.
    EXPECT_EQ(photos->childrenCount, 4u);
    EXPECT_EQ(photos->fileSize, 60u);
    EXPECT_EQ(root->fileCount, 4u);
    EXPECT_EQ(root->childrenCount, 6u);
    EXPECT_EQ(root->fileSize, 61u);
}

TEST(TreePostProcessing, MediaExtensionsByLength)
{
    struct Case {
        std::u16string extension;
        bool media;
    };
    // Case is ignored and the whole extension must match: "jp" is too short, "mpeg4" too long, and
    // "mp3 " carries a blank. The last entry has a Cyrillic letter that merely looks like "p".
    const std::vector<Case> cases = {
        {u"ra", true}, {u"RM", true}, {u"mts", true}, {u"JPG", true}, {u"3g2", true}, {u"x3f", true},
        {u"jpeg", true}, {u"TIFF", true}, {u"indb", true}, {u"aiff", true},
        {u"r", false}, {u"", false}, {u"jp", false}, {u"txt", false}, {u"mpeg4", false}, {u"mp3 ", false},
        {u"j\u0440g", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::isMediaFile(c.extension), c.media) << Utf16::toUtf8(c.extension);
}

TEST(TreePostProcessing, EmptyAndHiddenFoldersGoWithTheirSubtrees)
{
    Tree root = makeRoot();
    // Emptiness is judged by size, not by the number of files: this folder holds two files of 0
    // bytes and still goes, taking both off the totals.
    NewDir* zeroFiles = addFolder(root.get(), u"zero");
    addFile(zeroFiles, u"a", 0);
    addFile(zeroFiles, u"b", 0);
    NewDir* trashes = addFolder(root.get(), u".Trashes");
    addFile(trashes, u"gone.jpg", 5);
    NewDir* trashesLike = addFolder(root.get(), u".TrashesOld");
    addFile(trashesLike, u"kept.jpg", 6);
    NewDir* hidden = addFolder(root.get(), u".hidden");
    addFile(addFolder(hidden, u"inner"), u"big", 1000);
    // The .Trashes name spares a folder from the hidden rule alone; with size 0 this one goes as
    // empty.
    NewDir* emptyTrashes = addFolder(root.get(), u".Trashes");
    NewDir* unnamed = addFolder(root.get(), u"");
    addFile(unnamed, u"u", 7);
    NewDir* keep = addFolder(root.get(), u"keep");
    NewDir* emptyInside = addFolder(keep, u"empty");
    addFile(keep, u"k", 3);
    // Folder sizes are 0 until they are summed here; without this call every folder would look
    // empty and be removed.
    countAsScanned(root.get());
    ASSERT_EQ(emptyTrashes->fileSize, 0u);
    ASSERT_EQ(emptyInside->fileSize, 0u);

    P::removeZeroSizeFolders(root.get());

    EXPECT_EQ(namesOf(S::children(root.get())), (Names{u".Trashes", u".TrashesOld", u"", u"keep"}));
    EXPECT_EQ(namesOf(S::children(keep)), Names{u"k"});
    // left: .Trashes (1 file), .TrashesOld (1), unnamed (1), keep (1)
    EXPECT_EQ(root->fileCount, 4u);
    // Four folders with one file each make 8 entries.
    EXPECT_EQ(root->childrenCount, 8u);
    EXPECT_EQ(keep->childrenCount, 1u);
}

TEST(TreePostProcessing, RearrangeRecomputesLinksCountsSizesAndDeletedFlags)
{
    Tree root = makeRoot();
    NewDir* live = addFolder(root.get(), u"live");
    addFile(live, u"a", 10);
    NewDir* mixed = addFolder(root.get(), u"mixed");
    NewDir* inner = addFolder(mixed, u"inner");
    addFile(inner, u"d", 20, 1);
    NewDir* marked = addFolder(root.get(), u"marked"); // a scan set its flag
    // The flag outlasts the pass although the file inside is not deleted: deleted flags are
    // raised, not cleared.
    marked->deleted = 1;
    addFile(marked, u"m", 5);
    NewDir* stray = addFile(root.get(), u"f", 1);
    S::addDataExtStartBlock(1, 1, mixed); // a folder carries none
    // Stale links and counts go in on purpose, so the expected values can come only from a rebuild
    // and not from adjusting what was there.
    for (NewDir* d : {root.get(), live, mixed, inner, marked, stray}) {
        d->pndirPointer = nullptr;
        d->fileCount = 77;
        d->childrenCount = 77;
    }
    live->fileSize = 12345;

    P::rearrangeTreeFromDir(root.get());

    EXPECT_EQ(root->fileCount, 4u);
    // The entries are four folders (live, mixed, inner, marked) and four files (a, d, m, f). The
    // size is 10 + 20 + 5 + 1 = 36.
    EXPECT_EQ(root->childrenCount, 8u);
    EXPECT_EQ(root->fileSize, 36u);
    // The deleted file d marks every folder on its way up: inner, mixed and Root. The folder live
    // lies off that path and stays 0.
    EXPECT_EQ(root->deleted, 1);
    EXPECT_EQ(live->fileSize, 10u);
    EXPECT_EQ(live->deleted, 0);
    EXPECT_EQ(mixed->deleted, 1);
    EXPECT_EQ(inner->deleted, 1);
    EXPECT_EQ(marked->deleted, 1);
    EXPECT_EQ(mixed->childrenCount, 2u);
    EXPECT_EQ(mixed->dataExtCount, 0u);
    EXPECT_EQ(mixed->dataExtList, nullptr);
    EXPECT_EQ(stray->fileCount, 1u);
    EXPECT_EQ(stray->childrenCount, 0u);
    EXPECT_EQ(inner->pndirPointer, mixed);
    EXPECT_EQ(S::childAtIndex_(0, inner)->pndirPointer, inner);
    EXPECT_EQ(stray->pndirPointer, root.get());
}

TEST(TreePostProcessing, DeletedViewListsTheDeletedChildrenOfEveryFolder)
{
    Tree root = makeRoot();
    NewDir* sub = addFolder(root.get(), u"sub");
    sub->deleted = 1;
    addFile(sub, u"a", 1, 1);
    addFile(sub, u"b", 1);
    addFile(sub, u"c", 1, 1);
    addFile(root.get(), u"top", 1, 2); // only 1 means deleted

    // The view takes the flags as they stand, a folder's own included. In the full sequence
    // rearrangeTreeFromDir therefore runs first, since it passes the files' flags up to their
    // folders.
    P::rearrangeDeletedTree(root.get());

    EXPECT_EQ(namesOf(S::deletedChildren(root.get())), Names{u"sub"});
    EXPECT_EQ(namesOf(S::deletedChildren(sub)), (Names{u"a", u"c"}));
}

TEST(TreePostProcessing, UnnamedNodesBecomeUntitled)
{
    Tree root = makeRoot();
    NewDir* named = addFolder(root.get(), u"named");
    addFile(named, u"", 1);
    NewDir* unnamedFolder = addFolder(root.get(), u"");
    addFile(unnamedFolder, u"", 1);
    countAsScanned(root.get());

    // A folder without a name is renamed and its contents are still visited, so the same name may
    // appear at several levels.
    P::fixNilFileNames(root.get());

    EXPECT_EQ(namesOf(S::children(root.get())), (Names{u"named", u"Untitled"}));
    EXPECT_EQ(namesOf(S::children(named)), Names{u"Untitled"});
    EXPECT_EQ(namesOf(S::children(unnamedFolder)), Names{u"Untitled"});
}

TEST(TreePostProcessing, RepeatNamesAreUniqueAmongSiblings)
{
    Tree root = makeRoot();
    NewDir* photo = addFile(root.get(), u"photo.jpg", 1);
    addFile(root.get(), u"README", 1);
    addFile(root.get(), u"a.b.c", 1);
    addFile(root.get(), u"trailing.", 1);

    // The underscore goes before the last dot, or at the end when there is none: "a.b.c" gives
    // "a.b_.c" and "README" gives "README_".
    EXPECT_EQ(P::suggestedRepeatFileName(u"photo.jpg", root.get()), u"photo_.jpg");
    // Asking has a side effect: the count on the sibling bearing the name goes up even if no file
    // is added. The next call for the same name therefore yields two underscores.
    EXPECT_EQ(photo->repeatCount, 1);
    EXPECT_EQ(P::suggestedRepeatFileName(u"photo.jpg", root.get()), u"photo__.jpg");
    EXPECT_EQ(P::suggestedRepeatFileName(u"README", root.get()), u"README_");
    EXPECT_EQ(P::suggestedRepeatFileName(u"a.b.c", root.get()), u"a.b_.c");
    EXPECT_EQ(P::suggestedRepeatFileName(u"trailing.", root.get()), u"trailing_.");
    EXPECT_EQ(P::suggestedRepeatFileName(u"other.jpg", root.get()), u"other.jpg");
    // Names are compared with case, so this one is free and comes back unchanged.
    EXPECT_EQ(P::suggestedRepeatFileName(u"PHOTO.jpg", root.get()), u"PHOTO.jpg");
    EXPECT_EQ(P::suggestedRepeatFileName(u"", root.get()), u"");

    // siblings that already bear the next names are skipped
    Tree folder = makeRoot();
    NewDir* first = addFile(folder.get(), u"x.jpg", 1);
    addFile(folder.get(), u"x_.jpg", 1);
    addFile(folder.get(), u"x__.jpg", 1);
    addFile(folder.get(), u"x.jpg", 1);
    // The count runs on until a free name turns up: 1 gives "x_.jpg" and 2 gives "x__.jpg", both
    // taken, so it stops at 3. The count is kept on the first of the two files named "x.jpg", and
    // the next call goes on from there with 4.
    std::u16string next = P::suggestedRepeatFileName(u"x.jpg", folder.get());
    EXPECT_EQ(next, u"x___.jpg");
    EXPECT_EQ(first->repeatCount, 3);
    addFile(folder.get(), next, 1);
    EXPECT_EQ(P::suggestedRepeatFileName(u"x.jpg", folder.get()), u"x____.jpg");
}

// The passes as their recursive description reads, one index lookup and one ancestor walk
// at a time: the fast passes must leave every tree exactly as these do.
namespace reference {

// Lowers the given folder and all its ancestors up to the root, also those above the folder where
// a pass began. Random trees may hold totals smaller than what is taken off; the unsigned
// subtraction then wraps, and the fast pass must arrive at the same wrapped value.
void lowerChain(NewDir* from, uint32_t files, uint32_t entries, uint64_t size)
{
    for (NewDir* a = from; a; a = a->pndirPointer) {
        a->fileCount -= files;
        a->childrenCount -= entries;
        a->fileSize -= size;
    }
}

// Judges a name by its last path component: "dir/g.mov" becomes "g.mov" and then "mov". A leading
// dot counts as the separator too, so ".mp3" is kept. The length limits of 2 to 4 apply to UTF-8
// bytes, not letters.
bool keepsAsMedia(const NewDir* file)
{
    std::string name = Utf16::toUtf8(S::fileNameView(file));
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    return ext.size() >= 2 && ext.size() <= 4 && P::isMediaFile(Utf16::fromUtf8(ext));
}

void removeNonMedia(NewDir* f)
{
    for (uint32_t i = 0; i < f->childrenArrayCount;) {
        NewDir* c = S::childAtIndex_(i, f);
        if (c->fileType == kNewDirFile && !keepsAsMedia(c)) {
            uint64_t size = c->fileSize;
            // The following child moves into index i, so i advances only when a child is kept.
            S::removeChildAtIndex(i, f);
            lowerChain(f, 1, 1, size);
        } else {
            ++i;
        }
    }
    // The files of this level are gone before any subfolder is entered. Folders left without files
    // remain; removing them is the other pass's work.
    for (uint32_t i = 0; i < f->childrenArrayCount; ++i)
        if (S::childAtIndex_(i, f)->childrenArrayCount != 0)
            removeNonMedia(S::childAtIndex_(i, f));
}

void removeZeroSize(NewDir* f)
{
    // This reads the stored total, not the real child list. A folder whose total was set to 0 is
    // passed over although it has children, and the fast pass must do likewise.
    if (f->childrenCount == 0)
        return;
    for (uint32_t i = 0; i < f->childrenArrayCount;) {
        NewDir* c = S::childAtIndex_(i, f);
        std::u16string name = S::fileNameOfDir(c);
        // rfind with position 0 tests for a prefix, so ".TrashesOld" is spared as well as
        // ".Trashes".
        bool hidden = !name.empty() && name[0] == u'.' && name.rfind(u".Trashes", 0) != 0;
        if (c->fileType == kNewDirFolder && (c->fileSize == 0 || hidden)) {
            // Both are read before the removal, as c is not used after it. The extra 1 is the
            // folder itself.
            uint32_t files = c->fileCount, entries = c->childrenCount + 1;
            S::removeChildAtIndex(i, f);
            // Sizes above are left alone, even when a hidden folder held bytes; rearrange sums
            // them anew from the files.
            lowerChain(f, files, entries, 0);
        } else {
            ++i;
        }
    }
    for (uint32_t i = 0; i < f->childrenArrayCount; ++i)
        if (S::childAtIndex_(i, f)->childrenCount != 0)
            removeZeroSize(S::childAtIndex_(i, f));
}

// Clears a folder's own totals, then adds each direct child to the folder and to every ancestor.
// Folders above the starting point are not cleared, so they gain these amounts on top of what they
// held.
void rearrange(NewDir* f)
{
    f->fileSize = 0;
    f->fileCount = 0;
    f->childrenCount = 0;
    while (f->dataExtList) {
        ExtP* next = f->dataExtList->next;
        delete f->dataExtList;
        f->dataExtList = next;
    }
    f->dataExtCount = 0;
    for (uint32_t i = 0; i < f->childrenArrayCount; ++i) {
        NewDir* c = S::childAtIndex_(i, f);
        // The link must be set before the recursion below, because the ancestor walks for deeper
        // children climb through it.
        c->pndirPointer = f;
        if (c->fileType == kNewDirFolder) {
            for (NewDir* a = f; a; a = a->pndirPointer)
                a->childrenCount += 1;
        } else if (c->fileType == kNewDirFile) {
            c->fileCount = 1;
            c->childrenCount = 0;
            for (NewDir* a = f; a; a = a->pndirPointer) {
                if (c->deleted == 1)
                    a->deleted = 1;
                a->fileSize += c->fileSize;
                a->fileCount += 1;
                a->childrenCount += 1;
            }
        }
    }
    for (uint32_t i = 0; i < f->childrenArrayCount; ++i)
        if (S::childAtIndex_(i, f)->fileType == kNewDirFolder)
            rearrange(S::childAtIndex_(i, f));
}

} // namespace reference

// Random trees with names the passes care about and counts that need not add up.
class RandomTrees {
public:
    // Equal seeds repeat the trees with the same standard library; another library's
    // uniform_int_distribution may turn the same engine output into different ones.
    explicit RandomTrees(unsigned seed) : rng_(seed) {}

    Tree make()
    {
        Tree root = makeRoot();
        fill(root.get(), 0);
        countAsScanned(root.get());
        // Counting comes first and the spoiling after it, since a later count would put the totals
        // right again.
        perturb(root.get());
        return root;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    void fill(NewDir* folder, int depth)
    {
        static const std::vector<std::u16string> fileNames = {u"a.jpg", u"b.TXT", u"c", u"", u"d.mpeg", u"e.tar.gz",
            u"f.ra", u"dir/g.mov", u".mp3", u"h.indd"};
        static const std::vector<std::u16string> folderNames = {u"x", u".hidden", u".Trashes", u"", u"y"};
        // Gives 0 to 6 entries per folder, and from depth 4 on 0 to 2 files and no more folders,
        // which bounds the recursion.
        int n = pick(depth < 4 ? 7 : 3);
        for (int i = 0; i < n; ++i) {
            if (depth < 4 && pick(3) == 0) {
                NewDir* sub = addFolder(folder, folderNames[pick(int(folderNames.size()))]);
                sub->deleted = pick(5) == 0;
                fill(sub, depth + 1);
            } else {
                // pick(3) is 0 in a third of the cases, so zero-size files, and with them folders
                // of size 0, come up often.
                NewDir* file = addFile(folder, fileNames[pick(int(fileNames.size()))], uint64_t(pick(3) * pick(1000)),
                    uint8_t(pick(3) == 0));
                if (pick(4) == 0)
                    S::addDataExtStartBlock(1, 2, file);
            }
        }
    }

    // Makes stored totals disagree with the real contents, so that a pass which recounts instead
    // of using the stored values shows up in the comparison.
    void perturb(NewDir* dir)
    {
        if (pick(6) == 0)
            dir->childrenCount = pick(2) ? 0 : dir->childrenCount + 3;
        if (pick(8) == 0)
            dir->fileSize = 0;
        for (NewDir* child : S::children(dir))
            perturb(child);
    }

    std::mt19937 rng_;
};

// Copies a subtree with the fields that the comparison looks at, and links each copy to its copied
// parent.
Tree cloneTree(const NewDir* from, NewDir* parent = nullptr)
{
    auto* copy = new NewDir{};
    copy->fileSize = from->fileSize;
    copy->fileCount = from->fileCount;
    copy->childrenCount = from->childrenCount;
    copy->fileType = from->fileType;
    copy->deleted = from->deleted;
    copy->pndirPointer = parent;
    S::setFileName(S::fileNameView(from), copy);
    for (const ExtP* e = from->dataExtList; e; e = e->next)
        S::addDataExtStartBlock(e->startBlock, e->blockCount, copy);
    // release() hands the child over to its new parent; otherwise the temporary Tree would free a
    // node that is still linked.
    for (NewDir* child : S::children(from))
        S::addChild(cloneTree(child, copy).release(), copy);
    return Tree(copy);
}

void expectSameTree(const NewDir* a, const NewDir* b, const std::string& at)
{
    SCOPED_TRACE(at);
    ASSERT_EQ(S::fileNameOfDir(a), S::fileNameOfDir(b));
    EXPECT_EQ(a->fileSize, b->fileSize);
    EXPECT_EQ(a->fileCount, b->fileCount);
    EXPECT_EQ(a->childrenCount, b->childrenCount);
    EXPECT_EQ(a->deleted, b->deleted);
    EXPECT_EQ(a->dataExtCount, b->dataExtCount);
    // Must be an ASSERT: it leaves this call before the loop can index past the shorter child
    // list.
    ASSERT_EQ(a->childrenArrayCount, b->childrenArrayCount);
    for (uint32_t i = 0; i < a->childrenArrayCount; ++i) {
        const NewDir* ca = S::childAtIndex_(i, a);
        const NewDir* cb = S::childAtIndex_(i, b);
        // The two trees have different addresses, so what is compared is whether each child points
        // at its own parent.
        EXPECT_EQ(ca->pndirPointer == a, cb->pndirPointer == b);
        expectSameTree(ca, cb, at + "/" + std::to_string(i));
    }
}

NewDir* firstSubfolder(NewDir* dir)
{
    for (NewDir* child : S::children(dir))
        if (child->fileType == kNewDirFolder)
            return child;
    // Without a subfolder the round starts at the given folder itself.
    return dir;
}

TEST(TreePostProcessing, PassesLeaveTreesAsTheOneStepAtATimeReadingDoes)
{
    using Pass = std::function<void(NewDir*)>;
    struct Case {
        const char* what;
        Pass fast;
        Pass slow;
    };
    const std::vector<Case> cases = {
        {"media filter", P::removeNonMediaFilesAndFolders, reference::removeNonMedia},
        {"empty folders", P::removeZeroSizeFolders, reference::removeZeroSize},
        {"rearrange", P::rearrangeTreeFromDir, reference::rearrange},
    };
    RandomTrees trees(20240611);
    for (int round = 0; round < 60; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " round " + std::to_string(round));
            Tree one = trees.make();
            Tree two = cloneTree(one.get());
            // every third round starts below Root, so the folders above the start count too
            NewDir* startOne = round % 3 == 2 ? firstSubfolder(one.get()) : one.get();
            NewDir* startTwo = round % 3 == 2 ? firstSubfolder(two.get()) : two.get();
            c.fast(startOne);
            c.slow(startTwo);
            // The comparison begins at the root even when the pass began lower, which covers the
            // totals of the ancestors.
            expectSameTree(one.get(), two.get(), "Root");
        }
    }
}

TEST(TreePostProcessing, WholeSequenceOnAFolderOfManyChildren)
{
    Tree root = makeRoot();
    NewDir* lost = addFolder(root.get(), u"Lost Files");
    // Odd numbers give 10000 kept files of 2 bytes, 20000 in all. Those with i % 4 == 1 are odd
    // too, so 5000 of the kept files are deleted ones.
    for (int i = 0; i < 20000; ++i)
        addFile(lost, i % 2 ? u"keep.jpg" : u"drop.txt", 2, uint8_t(i % 4 == 1));
    addFolder(root.get(), u"empty");
    countAsScanned(root.get());

    P::removeNonMediaFilesAndFolders(root.get());
    P::removeZeroSizeFolders(root.get());
    P::rearrangeTreeFromDir(root.get());
    P::rearrangeDeletedTree(root.get());
    P::fixNilFileNames(root.get());
    // The arrays are filled last, as the earlier passes still remove children.
    S::fillChildrenDirectArrays(root.get());

    EXPECT_EQ(root->childrenArrayCount, 1u);
    EXPECT_EQ(lost->childrenArrayCount, 10000u);
    EXPECT_EQ(lost->deletedChildrenArrayCount, 5000u);
    EXPECT_EQ(root->fileCount, 10000u);
    EXPECT_EQ(root->childrenCount, 10001u);
    EXPECT_EQ(root->fileSize, 20000u);
    EXPECT_EQ(lost->childrenDirectArray[9999], S::childAtIndex_(9999, lost));
}

TEST(TreePostProcessing, DeepChainsArePassedWithoutRecursion)
{
    Tree root = makeRoot();
    NewDir* folder = root.get();
    for (int depth = 0; depth < 100000; ++depth) {
        folder = addFolder(folder, u"");
        // Totals are set by hand because countAsScanned recurses and could exhaust the stack at
        // this depth. They must not be 0, or removeZeroSizeFolders would drop the chain.
        folder->childrenCount = 1;
        folder->fileSize = 1;
    }
    addFile(folder, u"deep.jpg", 3, 1);
    root->childrenCount = 1;

    P::removeNonMediaFilesAndFolders(root.get());
    P::removeZeroSizeFolders(root.get());
    P::rearrangeTreeFromDir(root.get());
    P::rearrangeDeletedTree(root.get());
    P::fixNilFileNames(root.get());
    S::fillChildrenDirectArrays(root.get());

    EXPECT_EQ(root->fileCount, 1u);
    // 100000 nested folders and the one file.
    EXPECT_EQ(root->childrenCount, 100001u);
    EXPECT_EQ(root->fileSize, 3u);
    EXPECT_EQ(root->deleted, 1);
    EXPECT_EQ(S::fileNameOfDir(S::childAtIndex_(0, root.get())), u"Untitled");
}

} // namespace
