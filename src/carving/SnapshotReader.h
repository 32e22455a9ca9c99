#pragma once

#include "NewDirStore.h"
#include "SnapshotData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BoundedFileReader;
class Volume;

// Reads the snapshot pair, which is outside input: every length and count is bounded by the
// bytes the file has left, the archives may hold a Volume, strings and plain records only,
// and the tree is read without recursion. Any thread.
class SnapshotReader {
public:
    struct Snapshot {
        // As unarchived, with the first-file index, the MP3 and MPEG lists and the counts of
        // the appended records set; the tree is in root, not yet rebuilt.
        std::shared_ptr<Volume> volume;
        SnapshotData::ScanState state;
        std::vector<std::string> sigExtensions; // autoRecSigExtArray
        NewDirStore::OwnedTree root;
        // Appended records whose folder was never read: not attached, not counted.
        uint64_t dropped = 0;
    };
    struct Result {
        std::optional<Snapshot> snapshot;
        std::string error; // why the data file was refused
    };

    // openScanInfoAutoRecovery's reading of the data file.
    static Result read(int dataFd);
    // The position file's first 8 bytes, big-endian; 0 for fewer.
    static uint64_t positionOf(const std::vector<uint8_t>& bytes);
};
