#pragma once

#include <cstdint>

class Volume;

// Where the journal of a journaled HFS+ or HFSX volume lies, as the deleted-file scan's two
// journal searches read it. The journal info block and the offsets in it come from the disk,
// so nothing of them is trusted: the search runs only when the volume header has the
// journaled attribute and the info block lies inside the volume; a journal that starts
// outside the volume is skipped and one that runs past its end is cut at the end, each with
// a log line. Scan thread.
class JournalPlace {
public:
    // journalStart and journalSize (bytes from the volume's start) from the info block, both
    // 0 when there is no journal to search.
    static void getJournalSizeAndStart(Volume& volume);

    // The volume's allocation blocks: its header's count, no more than the device holds from
    // HPlusVolStart on (when the device's size is known).
    static uint64_t volumeBlocks(const Volume& volume);
};
