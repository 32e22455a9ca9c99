#pragma once

#include "Array.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NodeTypeUInt32.h"

class Volume;

// The snapshot data file's contents before its tree records (docs/formats/snapshot.md): the
// framed Volume archive and status text, the controller's modes and lists, the extensions of
// the marked types, the first blocks of the files already known and the MP3 and MPEG lists.
class SnapshotData {
public:
    // What the controller stores of its scan: modes of -1 for none.
    struct ScanState {
        std::string mainScanStatus;
        int treeScanMode = -1;
        int scanMode = -1;
        int rawSearchMode = -1;
        int isPTListOrPTScanListChosen = -1;
        ArrayRef partitionListDictArray;
        ArrayRef partitionScanListDictArray;
    };
    // Whether the lists are stored, by the modes.
    static bool storesPartitionList(const ScanState& state);
    static bool storesFoundVolumeList(const ScanState& state);

    // Items 1 to 16. False, with out as it was, when an archive could not be made.
    static bool appendHead(std::vector<uint8_t>& out, const std::shared_ptr<Volume>& volume, const ScanState& state);

    // The whole data file as the snapshot starts it: the head, then the tree below the
    // Volume's root as tree records in pre-order, at the descriptor. False when an archive or
    // a write failed.
    static bool writeDataFile(int fd, const std::shared_ptr<Volume>& volume, const ScanState& state);

    // The keys of the node's subtree, a node's own keys before those of its branches; the
    // index's empty value (all bits set) is left out. Returns how many were appended.
    static uint64_t enumerateBTreeUInt32StartNode(const NodeTypeUInt32* node, std::vector<uint8_t>& out);

    // Modes as read back: out of range is -1.
    static int treeScanModeOf(uint32_t stored) { return stored >= 2 ? -1 : int(stored); }
    static int scanModeOf(uint32_t stored) { return stored >= 6 ? -1 : int(stored); }
    static int isPTListOrPTScanListChosenOf(uint32_t stored) { return stored >= 2 ? -1 : int(stored); }
};
