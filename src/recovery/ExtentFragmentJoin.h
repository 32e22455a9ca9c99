#pragma once

#include <cstdint>
#include <map>

class Volume;
struct NewDir;

// The end step of the deleted-file scan's extent search: every file below a folder gets its
// complete flag (1 when its data extents cover its size, lie inside the volume and do not
// overlap), and a file they do not cover joins its journal fragments: in passes over the
// fragments in list order, a fragment that begins at the file's block count so far appends
// its extents, and a pass that adds nothing ends the join. The flag tells what the catalog
// record and the overflow records that continued it gave, so a file that only a joined
// fragment completes stays 0. A fragment whose extents run past the volume or overlap what
// the file has is not joined. The tree is walked without recursion and the join costs one
// look-up a fragment, however many passes it takes. Scan thread; the Volume's
// rearrangeExtsFound forwards here.
class ExtentFragmentJoin {
public:
    explicit ExtentFragmentJoin(Volume& volume);

    // The file itself, or every file below the folder; nothing once the stop request is set.
    void rearrangeExtsFound(NewDir* dir);

private:
    // Blocks in use by a file's extents, start to end.
    using Occupied = std::map<uint64_t, uint64_t>;

    void settle(NewDir* file) const;
    void join(NewDir* file, uint64_t blocks, Occupied& occupied) const;
    // Takes the run into occupied; false (nothing taken) when it runs past the volume or
    // overlaps a run there. Runs of no blocks take nothing and pass.
    bool occupy(Occupied& occupied, uint64_t start, uint64_t count) const;

    Volume& v_;
    uint64_t volumeBlocks_ = 0;
};
