#pragma once

#include "NodeTypeOrph.h"
#include "RemainingTimeEstimate.h"
#include "SiblingNames.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class BTreeTableClassOrph;
class Volume;
struct NewDir;

// The passes that place catalog entries read before their parent folder: the orphan pass of
// the normal and deleted-file scans over btreeOrph, and the two runs of the advanced scan
// over btreeOrphAdvScanEntries. Entries are visited in the index's node-by-node order. Scan
// thread; the Volume's operations of the same names forward here.
//
// Placing an entry never makes a cycle: when the entry is the chosen folder itself or one
// of the folders above it, it counts as having no parent. Parents are folders only. When a
// pass ends, no file is left outside the tree: a file whose folders do not lead up to Root
// goes to "Lost Files". Folders that no pass placed stay out of the tree; their nodes are
// kept by the Volume (dirUnplacedOrphans) until it is destroyed. After the deleted-file
// scan's journal search (orphanFoldersToLostFolders) the orphan pass instead hangs each such
// folder, with what lies below it, in a "LostFolder%d" of "Lost Folders", as run 2 does.
class OrphanEntries {
public:
    explicit OrphanEntries(Volume& volume) : v_(volume) {}

    // Under the parent (an orphan or a placed folder), files without one under "Lost Files".
    void processOrphanEntriesWithIncrement(bool increment, bool showVolNameOnly);
    // Run 1: under a parent folder that is itself an advanced-scan entry.
    void processOrphanAdvScanEntriesWithIncrement(bool increment, bool showVolNameOnly);
    // Run 2: the rest; files under "Lost Files", folders each under a new "LostFolder%d" in
    // "Lost Folders".
    void processOrphanAdvScanEntriesRun2WithIncrement(bool increment, bool showVolNameOnly);

    // "Lost Files" (7) and "Lost Folders" (8) under Root, found in btree or made.
    NewDir* findOrMakeLostFiles();
    NewDir* findOrMakeLostFolders();

private:
    enum class Pass { Orphans, AdvScanRun1, AdvScanRun2 };

    void runPass(Pass pass, bool increment, bool showVolNameOnly);
    void iterate(NodeTypeOrph* node, Pass pass);
    void processThisOrphanEntry(ItemTypeOrph& item);
    void processThisOrphanEntryAdvScan(ItemTypeOrph& item);
    void processThisOrphanEntryAdvScanRun2(ItemTypeOrph& item);

    // The folder an entry may hang under: the index's node is a folder and the entry is not
    // among the folders above it (itself included).
    NewDir* parentFolderFor(NewDir* entry, NewDir* candidate) const;
    // A new "LostFolder%d" of the folder's missing parent in "Lost Folders", and the folder in it.
    void hangInLostFolder(NewDir* folder, bool advScanList);
    // Unique name, parent pointer, the parent's list, and the totals above.
    void hang(NewDir* entry, NewDir* parent, bool advScanList);
    // The names under a folder the pass places into, read from its children on first use.
    SiblingNames& namesOf(const NewDir* folder);
    // Whatever the pass adds to a folder goes through here, so that its index stays true.
    void added(NewDir* child, const NewDir* folder);
    void countPlaced(const NewDir* entry);
    void entryProgress(uint32_t handled);
    // The end of a pass: files whose folders do not reach Root to "Lost Files", folders left
    // without a parent to the Volume's keeping; of the leftovers of run 2, the files too.
    void settle(BTreeTableClassOrph& index, bool keepLeftoverFiles);
    // Moves the files below folder (at any depth) out into files.
    void takeFilesOut(NewDir* folder, std::vector<NewDir*>& files);
    void keepOutOfTree(NewDir* node);

    BTreeTableClassOrph* indexOf(Pass pass) const;

    Volume& v_;
    bool increment_ = false;
    uint32_t handled_ = 0;
    uint32_t total_ = 0;
    RemainingTimeEstimate estimate_;
    // One index per folder placed into during the pass; a pass runs on a fresh object.
    std::unordered_map<const NewDir*, SiblingNames> names_;
};
