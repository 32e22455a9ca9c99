#pragma once

#include "HFSPlusDir.h"
#include "NewDir.h"

#include <cstdint>
#include <vector>

// Writes tree records: one node as the 96-byte header, its name, a folder's path, and its
// extent pairs. One writer serves one file or one scan's appends.
class TreeRecordWriter {
public:
    // Appends the node's record at the descriptor's position. false when a write failed
    // (or wrote nothing); the first failure of this writer is written to the system log,
    // later ones only return false. The record may then be left short in the file. A node
    // that does not fit a record is not written (false, and a log line).
    bool writeDir(const NewDir* dir, int fd);

    // Whether every extent the record would carry starts where its 32-bit start can say: a
    // file carved past the first 2^32 sectors does not, and is left out of tree records.
    static bool fitsRecord(const NewDir* dir);

    // The header of the node's record. dataExtCount is the number of extent pairs that the
    // record carries: the extents of the list, at most the node's count of them.
    static void convertNDir(const NewDir* dir, HFSPlusDir& header);
    // The whole record, as writeDir writes it.
    static std::vector<uint8_t> recordOf(const NewDir* dir);
    // Host-order UTF-16 to big-endian, in place; nothing for a count of 0 or less.
    static void convertHostUniCharArrayToBig(char16_t* buffer, int count);

    bool failureReported() const { return failureReported_; }

private:
    bool failureReported_ = false;
};
