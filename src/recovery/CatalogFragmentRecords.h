#pragma once

#include "CatalogLeafRecord.h"

#include <cstdint>
#include <functional>
#include <span>

// The folder and file records of a catalog leaf node found outside the live tree: a copy in
// the journal (the deleted-file scan) or a node found on the volume (the advanced scan). Such
// a node may hold stale records, so its records are read with the fragment checks, in record
// order, each bounded by the node: only the offsets in the node's last sector are taken; a
// record offset from 14 on; a key of 6 to 516 bytes whose name of 1 to 255 units lies inside
// it; the key, record type and whole record before the offset table, of which the node's
// last three bytes and one entry a record are kept clear; a parent other than 0 and 1; the
// dates and identifier non-zero; each fork's block count its length rounded up to blocks.
// ".DS_Store" and thread records make nothing. Where the two scans differ, Rules says.
//
// A failed check either passes over the record or ends the node (the later records are not
// looked at): a damaged offset table or a record cut off by the node's end ends it.
class CatalogFragmentRecords {
public:
    struct Rules {
        // A key length outside 6 to 516, a name longer than 255 units: the node ends (true)
        // or the record is passed over (false).
        bool badKeyLengthEnds = true;
        bool longNameEnds = true;
        // A file record with a zero access, content-modification or creation date.
        bool undatedFileEnds = false;
        // blockBytes for the fork checks; sectorBytes for the node's last sector. When
        // volumeBytes is not 0 the two forks' lengths together must stay below it as well.
        CatalogLeafRecord::Bounds bounds{};
    };
    // The journal copies of the deleted-file scan.
    static Rules journalRules(uint64_t blockBytes, uint32_t sectorBytes);
    // The nodes the advanced scan finds on the volume: a bad key or name passes the record
    // over, an undated file ends the node, and the forks must fit the volume.
    static Rules advancedScanRules(uint64_t blockBytes, uint32_t sectorBytes, uint64_t volumeBytes);

    // take is given each record that passes, in record order; false ends the node. Nothing
    // is taken from a node shorter than a sector or than its descriptor.
    using Take = std::function<bool(const CatalogLeafRecord&)>;
    static void forEach(std::span<const uint8_t> node, const Rules& rules, const Take& take);
};
