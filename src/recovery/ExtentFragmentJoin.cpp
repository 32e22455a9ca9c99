/*
 * Decides for each file whether its extents cover its size soundly, and extends a file that falls
 * short with journal fragments. settle collects the file's block runs in a map and sets the flag,
 * then hands the same map and block count to join, which goes on from them. The runs in that map
 * never overlap, and occupy keeps it so by refusing a run that would.
 */
#include "ExtentFragmentJoin.h"

#include "JournalPlace.h"
#include "NewDirStore.h"
#include "TreeWalk.h"
#include "Volume.h"

#include <algorithm>
#include <vector>

ExtentFragmentJoin::ExtentFragmentJoin(Volume& v) : v_(v), volumeBlocks_(JournalPlace::volumeBlocks(v))
{
}

void ExtentFragmentJoin::rearrangeExtsFound(NewDir* dir)
{
    if (!dir || v_.stopTreeThread)
        return;
    if (dir->fileType == kNewDirFile) {
        settle(dir);
        return;
    }
    walkTree(
        dir, [&](NewDir*) { return !v_.stopTreeThread; },
        [&](NewDir* child) {
            if (v_.stopTreeThread)
                return false;
            if (child->fileType == kNewDirFile)
                settle(child);
            return child->fileType == kNewDirFolder;
        },
        [](NewDir*, NewDir*) {});
}

bool ExtentFragmentJoin::occupy(Occupied& occupied, uint64_t start, uint64_t count) const
{
    if (count == 0)
        return true;
    const uint64_t end = start + count;
    if (end > volumeBlocks_)
        return false;
    // As the held runs are disjoint, only the two neighbours can collide. With 10 to 20 held, a
    // run at 15 fails on the run before it, a run of 6 blocks at 5 ends at 11 and fails on the run
    // after it, and a run at 20 passes because ends are exclusive.
    auto next = occupied.upper_bound(start);
    if (next != occupied.end() && next->first < end)
        return false;
    if (next != occupied.begin() && std::prev(next)->second > start)
        return false;
    occupied.emplace_hint(next, start, end);
    return true;
}

void ExtentFragmentJoin::settle(NewDir* file) const
{
    uint64_t blocks = 0;
    bool sound = true;
    Occupied occupied;
    for (const ExtP* e = file->dataExtList; e; e = e->next) {
        blocks += e->blockCount;
        // occupy stands before the && so that it still runs after a failure; join needs the later
        // extents in the map too.
        sound = occupy(occupied, e->startBlock, e->blockCount) && sound;
    }
    const uint64_t blockBytes = uint64_t(v_.u32BytesInSector) * uint64_t(v_.blockSize > 0 ? v_.blockSize : 0);
    const bool covered = file->fileSize <= blockBytes * blocks;
    file->complete = covered && sound ? 1 : 0;
    if (!covered && file->dataExtCompList)
        join(file, blocks, occupied);
}

void ExtentFragmentJoin::join(NewDir* file, uint64_t blocks, Occupied& occupied) const
{
    // The fragments by their place in the list, and where each start block stands in it.
    std::vector<ExtCompP*> fragments;
    std::map<uint64_t, std::vector<size_t>> at;
    for (ExtCompP* f = file->dataExtCompList; f; f = f->next) {
        at[f->startBlock].push_back(fragments.size());
        fragments.push_back(f);
    }
    std::vector<bool> used(fragments.size(), false);
    // A pass goes on from the fragment after the one that joined, with the new block count;
    // the next pass starts again at the first fragment. Each fragment is used at most once:
    // joined, or passed over for good because its extents cannot be taken.
    size_t from = 0;
    bool grew = false;
    for (;;) {
        size_t found = fragments.size();
        // Say the file has 10 blocks and the list holds a fragment at 15, then one at 10, of 5
        // blocks each. The first pass joins the second fragment and reaches 15, but from is now
        // past the first one, which the next pass joins.
        if (auto it = at.find(blocks); it != at.end())
            for (auto p = std::lower_bound(it->second.begin(), it->second.end(), from); p != it->second.end(); ++p)
                if (!used[*p]) {
                    found = *p;
                    break;
                }
        if (found == fragments.size()) {
            if (!grew)
                return;
            from = 0;
            grew = false;
            continue;
        }
        used[found] = true;
        from = found + 1;
        ExtCompP* fragment = fragments[found];
        std::vector<uint64_t> taken;
        bool sound = true;
        uint64_t added = 0;
        for (const ExtP* e = fragment->extList; e && sound; e = e->next) {
            sound = occupy(occupied, e->startBlock, e->blockCount);
            // Empty runs are left out because occupy stored nothing for them; undoing one by its
            // start could erase a run the file already had there.
            if (sound && e->blockCount)
                taken.push_back(e->startBlock);
            added += e->blockCount;
        }
        if (!sound) {
            for (uint64_t start : taken)
                occupied.erase(start);
            continue;
        }
        // Extents are appended only after the whole fragment has passed, so a refused fragment
        // leaves no part of itself in the file.
        for (const ExtP* e = fragment->extList; e; e = e->next)
            NewDirStore::addDataExtStartBlock(e->startBlock, e->blockCount, file);
        blocks += added;
        grew = grew || added > 0;
    }
}
