#pragma once

#include "HFSPlusDir.h"
#include "NewDirStore.h"

#include <string>

class BoundedFileReader;

// Reads tree records (docs/formats/tree-record.md) as TreeRecordWriter writes them, from a
// file that is outside input: every length and count is checked against the bytes the file
// has left before anything is allocated or read for it.
class TreeRecordReader {
public:
    // Names and paths longer than this are read past and replaced.
    static constexpr uint16_t kMaxNameUnits = 255;

    // One record into a new node: its header's fields (convertHPDir), the name ("Untitled"
    // when empty or too long), a folder's path ("1" when empty, "Untitled" when too long) and
    // the extents in order. The node is linked to nothing. Null when the file does not hold
    // the record whole; error then says why.
    static NewDirStore::OwnedTree readRecord(BoundedFileReader& file, HFSPlusDir& header, std::string& error);

    // convertHPDir:toNDir: fills a zero-filled node from a header: fileSize,
    // blocksStartsAtSector, the dates, parentID, fileID, fileCount, sectorsPerBlock,
    // childrenCount, fileType, selected, isFATEntry, complete and deleted, nothing else.
    static void convertHPDir(const HFSPlusDir& header, NewDir* dir);
};
