/*
 * Attaches entries that were read without their parent to the folder tree, and gathers up what
 * can't be attached. Each pass walks one orphan index, looks for a parent by parentID and hangs
 * the entry there under a name unique among its siblings. Run 1 and run 2 share an index, so run 1
 * has to come first and leaves its unmatched entries to run 2. The orphan pass and run 2 end in
 * settle, which finds the subtrees that still don't reach Root and moves their contents to the
 * lost folders or to a holder outside the tree. The sibling-name indexes in names_ have to follow
 * every change to a child list.
 */
#include "OrphanEntries.h"

#include "BTreeTableClass.h"
#include "BTreeTableClassOrph.h"
#include "Format.h"
#include "NewDirStore.h"
#include "NodeLists.h"
#include "ScanProgress.h"
#include "ScanTreeNodes.h"
#include "Utf16.h"
#include "Volume.h"

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr uint32_t kLostFilesID = 7;
constexpr uint32_t kLostFoldersID = 8;
constexpr const char* kProcessing = "Processing orphan & lost entries...";

bool isEntry(const NewDir* n)
{
    return n->fileType == kNewDirFolder || n->fileType == kNewDirFile;
}

// Every item of the index, in its node-by-node order.
template <class Visit>
void forEachItem(NodeTypeOrph* node, Visit&& visit)
{
    if (node == nilPtrOrph)
        return;
    // A node's own items come before those of its branches, so the order is not sorted by key.
    for (int i = 0; i < node->count(); ++i)
        visit(*node->key(i));
    // A node with n items has n + 1 branches, hence the <=; a nil first branch marks a leaf.
    if (node->count() > 0 && node->branch(0) != nilPtrOrph)
        for (int i = 0; i <= node->count(); ++i)
            forEachItem(node->branch(i), visit);
}

// The orphan pass and run 1 skip an item when either flag is set, while run 2 looks at
// parentFoundInBtree alone, so both are set.
void markHandled(ItemTypeOrph& item)
{
    item.setAlreadyPolled(true);
    item.setParentFoundInBtree(true);
}

} // namespace

void OrphanEntries::processOrphanEntriesWithIncrement(bool increment, bool showVolNameOnly)
{
    runPass(Pass::Orphans, increment, showVolNameOnly);
}

void OrphanEntries::processOrphanAdvScanEntriesWithIncrement(bool increment, bool showVolNameOnly)
{
    runPass(Pass::AdvScanRun1, increment, showVolNameOnly);
}

void OrphanEntries::processOrphanAdvScanEntriesRun2WithIncrement(bool increment, bool showVolNameOnly)
{
    runPass(Pass::AdvScanRun2, increment, showVolNameOnly);
}

BTreeTableClassOrph* OrphanEntries::indexOf(Pass pass) const
{
    return pass == Pass::Orphans ? v_.btreeOrph.get() : v_.btreeOrphAdvScanEntries.get();
}

void OrphanEntries::runPass(Pass pass, bool increment, bool showVolNameOnly)
{
    BTreeTableClassOrph* index = indexOf(pass);
    // Entries are placed into the tree under Root; without one there is nothing to place into.
    if (!index || !v_.dirRoot)
        return;
    // A stopped scan still settles, so files already hung under detached folders are not lost. Run
    // 1 is the exception: its leftovers are still due for run 2.
    if (v_.stopTreeThread) {
        if (pass != Pass::AdvScanRun1)
            settle(*index, pass == Pass::AdvScanRun2);
        return;
    }
    index->setIncrementData(increment);
    index->setShowVolNameOnly(showVolNameOnly);
    increment_ = increment;
    // A reference to the Volume's own counter, which the per-entry methods increase as they go.
    uint32_t& handled = pass == Pass::Orphans ? v_.orphEntryCount : v_.orphAdvScanEntryCount;
    handled = 0;
    total_ = pass == Pass::Orphans ? v_.orphEntriesTotal : v_.orphAdvScanEntriesTotal;
    ScanProgress::startBar(kProcessing, total_);
    // processThisOrphanEntry reads dirLostFiles directly, so the folder has to exist before the
    // walk starts. Run 2 asks for it per file instead.
    if (pass != Pass::AdvScanRun2)
        findOrMakeLostFiles();
    v_.startDate = ScanProgress::now();
    estimate_.restart(total_);
    ScanProgress::setUpTimer();
    iterate(index->root(), pass);
    // Reached also when the walk was cut short by stopTreeThread.
    if (pass != Pass::AdvScanRun1)
        settle(*index, pass == Pass::AdvScanRun2);
}

void OrphanEntries::iterate(NodeTypeOrph* node, Pass pass)
{
    if (v_.stopTreeThread || node == nilPtrOrph)
        return;
    for (int i = 0; i < node->count(); ++i) {
        if (v_.stopTreeThread)
            return;
        ItemTypeOrph& item = *node->key(i);
        if (pass == Pass::AdvScanRun2) {
            // Having been polled doesn't exclude an item here; only a parent already found does.
            if (!item.parentFoundInBtree())
                processThisOrphanEntryAdvScanRun2(item);
        } else if (!item.alreadyPolled() && !item.parentFoundInBtree()) {
            if (pass == Pass::Orphans)
                processThisOrphanEntry(item);
            else
                processThisOrphanEntryAdvScan(item);
        }
    }
    if (node->count() > 0 && node->branch(0) != nilPtrOrph)
        for (int i = 0; i <= node->count(); ++i)
            iterate(node->branch(i), pass);
}

NewDir* OrphanEntries::parentFolderFor(NewDir* entry, NewDir* candidate) const
{
    // Example: folder 20 names 30 as its parent, but 30 already hangs below 20. Accepting 30 would
    // close a loop, so 20 is treated as having no parent.
    if (!candidate || candidate->fileType != kNewDirFolder || ScanTreeNodes::isWithin(candidate, entry))
        return nullptr;
    return candidate;
}

// Looks for the parent among the orphans first, then among the placed entries; a file that has
// neither goes to "Lost Files". A folder without a parent stays unmarked and is left to settle.
void OrphanEntries::processThisOrphanEntry(ItemTypeOrph& item)
{
    ++v_.orphEntryCount;
    NewDir* n = item.dir();
    if (n && isEntry(n)) {
        n->btree = v_.btree.get();
        NewDir* parent = nullptr;
        // The parent found here may itself still be waiting for a place. The entry hangs under it
        // all the same and moves with it later.
        if (ItemTypeOrph* orphan = v_.btreeOrph->retrieveKeyField(n->parentID))
            parent = parentFolderFor(n, orphan->dir());
        if (!parent && v_.btree)
            if (ItemType* placed = v_.btree->retrieveKeyField(n->parentID))
                parent = parentFolderFor(n, placed->dir());
        if (!parent && n->fileType == kNewDirFile && v_.dirLostFiles) {
            // Set only on this fallback; an entry with a real parent keeps its flag.
            n->deleted = 1;
            parent = v_.dirLostFiles;
        }
        if (parent) {
            hang(n, parent, false);
            markHandled(item);
            if (increment_)
                countPlaced(n);
        }
    }
    entryProgress(v_.orphEntryCount);
}

void OrphanEntries::processThisOrphanEntryAdvScan(ItemTypeOrph& item)
{
    ++v_.orphAdvScanEntryCount;
    NewDir* n = item.dir();
    if (n && isEntry(n)) {
        n->btreeAdvScan = v_.btreeAdvScan.get();
        // Only the advanced-scan index is searched. An entry without a match is left unmarked,
        // which is how run 2 recognizes it.
        if (ItemTypeOrph* found = v_.btreeOrphAdvScanEntries->retrieveKeyField(n->parentID))
            if (NewDir* parent = parentFolderFor(n, found->dir())) {
                hang(n, parent, false);
                markHandled(item);
                if (increment_)
                    countPlaced(n);
            }
    }
    entryProgress(v_.orphAdvScanEntryCount);
}

// A run-2 file worth placing: named, with an identity and data, starting inside the volume.
static bool placeableAdvScanFile(const Volume& v, const NewDir* n)
{
    if (!n->fileNameChars || n->fileNameLength == 0 || !n->fileID || !n->parentID || !n->fileSize)
        return false;
    // Without extents there is no start block to check, so the file passes.
    if (!n->dataExtList)
        return true;
    // The test avoids dividing by zero; the limit is then 0, and only a file starting at block 0
    // passes.
    const uint64_t blocks = v.blockSize > 0 ? v.sizeInSect / uint64_t(v.blockSize) : 0;
    return n->dataExtList->startBlock <= blocks;
}

void OrphanEntries::processThisOrphanEntryAdvScanRun2(ItemTypeOrph& item)
{
    ++v_.orphAdvScanEntryCount;
    NewDir* n = item.dir();
    if (!n)
        return;
    if (n->fileType == kNewDirFile) {
        // A file turned down here is still met by settle, which puts it in the holder outside the
        // tree.
        if (!placeableAdvScanFile(v_, n))
            return;
        n->deleted = 1;
        hang(n, findOrMakeLostFiles(), false);
        if (increment_)
            countPlaced(n);
    } else if (n->fileType == kNewDirFolder) {
        hangInLostFolder(n, true);
        if (increment_) {
            // Two folders entered the tree: the new LostFolder and the one hung inside it.
            v_.folderCount += 2;
            v_.entryCount += 2;
        }
    }
    entryProgress(v_.orphAdvScanEntryCount);
}

// The new folder stands in for the missing parent and takes its ID: a folder with parentID 57 goes
// into "LostFolder57". Another folder with the same missing parent gets a LostFolder of its own,
// under a name adjusted to be unique.
void OrphanEntries::hangInLostFolder(NewDir* folder, bool advScanList)
{
    NewDir* lostFolders = findOrMakeLostFolders();
    NewDir* w = ScanTreeNodes::newFolder(v_, folder->parentID, lostFolders->fileID, u"");
    w->btree = nullptr;
    w->btreeAdvScan = v_.btreeAdvScan.get();
    w->pndirPointer = lostFolders;
    std::u16string name = Utf16::fromUtf8(format("LostFolder%d", folder->parentID));
    NewDirStore::setFileName(std::u16string_view(namesOf(lostFolders).suggestedName(name)), w);
    NewDirStore::setPathName(std::u16string_view(ScanTreeNodes::pathBelow(lostFolders)), w);
    NewDirStore::addChildAdvScan(w, lostFolders);
    // Reported at once, so that the next LostFolder is named with this one taken into account.
    added(w, lostFolders);
    ScanTreeNodes::addToTotalsFrom(lostFolders, w);
    // hang sets the name and the parent pointer but not the path, so the path is set here.
    NewDirStore::setPathName(std::u16string_view(ScanTreeNodes::pathBelow(w)), folder);
    hang(folder, w, advScanList);
    // Nothing else goes into a new LostFolder: its index would only hold memory.
    names_.erase(w);
}

void OrphanEntries::hang(NewDir* entry, NewDir* parent, bool advScanList)
{
    // Taken before the entry joins the list; otherwise a freshly read index would contain the
    // entry's own name and report a clash with itself.
    std::u16string unique = namesOf(parent).suggestedName(NewDirStore::fileNameView(entry));
    if (unique != NewDirStore::fileNameView(entry))
        NewDirStore::setFileName(std::u16string_view(unique), entry);
    entry->pndirPointer = parent;
    // Files go through addChildUpdateBTree even when advScanList is set.
    if (advScanList && entry->fileType == kNewDirFolder)
        NewDirStore::addChildAdvScan(entry, parent);
    else
        NewDirStore::addChildUpdateBTree(entry, parent);
    added(entry, parent);
    ScanTreeNodes::addToTotalsFrom(parent, entry);
}

SiblingNames& OrphanEntries::namesOf(const NewDir* folder)
{
    // The returned reference survives later insertions into the map, but not the erasure of this
    // folder's index.
    auto it = names_.find(folder);
    if (it == names_.end())
        it = names_.emplace(folder, SiblingNames(folder)).first;
    return it->second;
}

void OrphanEntries::added(NewDir* child, const NewDir* folder)
{
    // A folder not yet indexed reads its children, this one among them, when it is.
    if (auto it = names_.find(folder); it != names_.end())
        it->second.added(child);
}

void OrphanEntries::countPlaced(const NewDir* entry)
{
    if (entry->fileType == kNewDirFolder) {
        ++v_.folderCount;
    } else {
        ++v_.fileCount;
        // Only files add to dataSize; a folder changes just the folder and entry counts.
        v_.dataSize += entry->fileSize;
    }
    ++v_.entryCount;
}

void OrphanEntries::entryProgress(uint32_t handled)
{
    if (handled == 0)
        return;
    ScanProgress::handOver(v_, [&](Dict& d) {
        d.setObject(kProcessing, "Progress Status");
        ScanProgress::putCounters(d, v_);
        d.setObject(Value::unsignedInteger(handled), "BarDoubleValue");
        d.setObject(estimate_.text(handled), "TimeRemaining");
    });
}

NewDir* OrphanEntries::findOrMakeLostFiles()
{
    if (v_.btree)
        if (ItemType* found = v_.btree->retrieveKeyField(kLostFilesID); found && found->dir()) {
            v_.dirLostFiles = found->dir();
            // A folder found in the index is flagged as well, the same as a newly made one.
            v_.dirLostFiles->deleted = 1;
            return v_.dirLostFiles;
        }
    NewDir* lost = ScanTreeNodes::newFolder(v_, kLostFilesID, kHFSRootFolderID, u"Lost Files");
    NewDirStore::setPathName(std::u16string_view(u"/Root"), lost);
    lost->pndirPointer = v_.dirRoot;
    lost->deleted = 1;
    // Counted whatever increment_ says, since this folder is no index item and countPlaced never
    // gets it.
    ++v_.folderCount;
    ++v_.entryCount;
    ScanTreeNodes::addToTotalsFrom(v_.dirRoot, lost);
    NewDirStore::addChildUpdateBTree(lost, v_.dirRoot);
    added(lost, v_.dirRoot);
    v_.dirLostFiles = lost;
    return lost;
}

NewDir* OrphanEntries::findOrMakeLostFolders()
{
    if (v_.btree)
        if (ItemType* found = v_.btree->retrieveKeyField(kLostFoldersID); found && found->dir()) {
            v_.dirLostFolders = found->dir();
            return v_.dirLostFolders;
        }
    NewDir* lost = ScanTreeNodes::newFolder(v_, kLostFoldersID, kHFSRootFolderID, u"Lost Folders");
    NewDirStore::setPathName(std::u16string_view(u"/Root"), lost);
    lost->btreeAdvScan = v_.btreeAdvScan.get();
    lost->pndirPointer = v_.dirRoot;
    lost->deleted = 1;
    ScanTreeNodes::addToTotalsFrom(v_.dirRoot, lost);
    NewDirStore::addChildUpdateBTree(lost, v_.dirRoot);
    added(lost, v_.dirRoot);
    // Also entered in the advanced scan's index when there is one, under the same key.
    if (v_.btreeAdvScan)
        v_.btreeAdvScan->insert(ItemType(kLostFoldersID, lost));
    v_.dirLostFolders = lost;
    return lost;
}

// Works in two steps: it first sorts all items by the topmost node above them, then moves things.
// Moving during the walk would change the tops of items not yet visited.
void OrphanEntries::settle(BTreeTableClassOrph& index, bool advScanRun2)
{
    std::unordered_map<const NewDir*, ItemTypeOrph*> itemOf;
    // The set drops repeats, while the vector keeps the order in which the tops were met.
    std::unordered_set<NewDir*> topsMet;
    std::vector<NewDir*> tops;
    std::vector<ItemTypeOrph*> unplacedFiles;
    forEachItem(index.root(), [&](ItemTypeOrph& item) {
        NewDir* n = item.dir();
        if (!n)
            return;
        itemOf.emplace(n, &item);
        auto* top = const_cast<NewDir*>(ScanTreeNodes::topOf(n));
        // The item already leads up to Root, so nothing is left to do for it.
        if (top == v_.dirRoot)
            return;
        // A file that is its own top has no parent. Anything else is represented by its top: files
        // a and b below detached folder F record F once.
        if (top == n && n->fileType == kNewDirFile)
            unplacedFiles.push_back(&item);
        else if (topsMet.insert(top).second)
            tops.push_back(top);
    });

    // The deleted-file scan keeps every folder it found in the tree, with what lies below it.
    const bool toLostFolders = !advScanRun2 && v_.orphanFoldersToLostFolders;
    std::vector<NewDir*> pulled;
    for (NewDir* top : tops) {
        // Entries can hang below folders that an earlier settle put in the holder. Their files are
        // taken out, but the holder must not be added to itself.
        if (top == v_.dirUnplacedOrphans.get()) {
            takeFilesOut(top, pulled);
            continue;
        }
        // Here the subtree moves as a whole and its files stay where they are.
        if (toLostFolders)
            hangInLostFolder(top, false);
        else {
            takeFilesOut(top, pulled);
            keepOutOfTree(top);
        }
        // The top need not be an item of this index, so it may have nothing to mark.
        if (auto it = itemOf.find(top); it != itemOf.end())
            markHandled(*it->second);
    }
    // Returns whether the file went into the tree; the caller counts it only then.
    auto place = [&](NewDir* file) {
        if (advScanRun2 && !placeableAdvScanFile(v_, file)) {
            keepOutOfTree(file);
            return false;
        }
        file->deleted = 1;
        hang(file, findOrMakeLostFiles(), false);
        return true;
    };
    for (ItemTypeOrph* item : unplacedFiles) {
        if (place(item->dir()) && increment_)
            countPlaced(item->dir());
        markHandled(*item);
    }
    // Not counted here: with increment_ set, these files were counted when the pass hung them
    // under their folder.
    for (NewDir* file : pulled)
        place(file);
}

void OrphanEntries::takeFilesOut(NewDir* folder, std::vector<NewDir*>& files)
{
    std::vector<NewDir*> pending{folder};
    while (!pending.empty()) {
        NewDir* f = pending.back();
        pending.pop_back();
        // The last element kept, which unlinkAfter needs as predecessor; null means the head is
        // removed. For file A, folder B, file C: A goes and B becomes head, B is kept as prev,
        // then C goes and B becomes tail, with the count down from 3 to 1.
        NewDirP* prev = nullptr;
        NewDirP* element = f->childrenList;
        bool changed = false;
        // Counts from the starting number, because unlinkAfter lowers childrenArrayCount during
        // the loop.
        for (uint32_t left = f->childrenArrayCount; left > 0 && element; --left) {
            // Read first, since the element may be deleted below.
            NewDirP* next = element->next;
            NewDir* child = element->dir;
            if (child && child->fileType == kNewDirFile) {
                delete nodeLists::unlinkAfter(f->childrenList, f->childrenListTail, f->childrenArrayCount, prev);
                // No parent until place hangs the file or puts it in the holder.
                child->pndirPointer = nullptr;
                files.push_back(child);
                changed = true;
            } else {
                if (child && child->fileType == kNewDirFolder)
                    pending.push_back(child);
                prev = element;
            }
            element = next;
        }
        // Rebuilt once per folder rather than per removal; a folder left empty ends up with no
        // array.
        if (changed && f->childrenDirectArray)
            nodeLists::buildDirectArray(f->childrenDirectArray, f->childrenList, f->childrenArrayCount);
        // The index knows only of additions; a folder that lost children reads them afresh.
        if (changed)
            names_.erase(f);
    }
}

// The holder is made on first use and is not linked to Root. Its nodes therefore have the holder
// as their top, which is how a later settle recognizes them.
void OrphanEntries::keepOutOfTree(NewDir* node)
{
    if (!v_.dirUnplacedOrphans) {
        v_.dirUnplacedOrphans.reset(new NewDir{});
        v_.dirUnplacedOrphans->fileType = kNewDirFolder;
    }
    NewDir* holder = v_.dirUnplacedOrphans.get();
    node->pndirPointer = holder;
    NewDirStore::addChild(node, holder);
    added(node, holder);
}
