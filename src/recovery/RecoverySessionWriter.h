#pragma once

#include "FileOwner.h"
#include "RecoverySessionFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class Volume;
struct NewDir;

// Writes recovery-session files. A session never replaces a good file with a broken one: it
// is written to a temporary file in the target's folder, synced, its header set to
// "Complete", synced again, handed to its owner and only then renamed over the chosen name;
// on any failure the temporary file goes and the chosen name is left as it was. Any thread;
// the tree must not change meanwhile.
class RecoverySessionWriter {
public:
    using Owner = FileOwner;
    struct Hooks {
        // Polled now and then; true gives up the save.
        std::function<bool()> stopRequested;
        // Told the records written so far, every 100 of them.
        std::function<void(uint64_t records)> recordsWritten;
    };
    struct Result {
        bool saved = false;
        std::string error; // why it was not saved
        uint64_t records = 0;
        // Entries not stored, with everything below them: their extents start past 2^32
        // blocks, or they lie deeper than RecoverySessionFile::kMaxTreeDepth.
        uint64_t leftOut = 0;
    };

    // saveScanInfo: the session of volume, its scan state and the tree below root at path.
    static Result saveScanInfo(const std::string& path, const std::shared_ptr<Volume>& volume,
        const RecoverySessionFile::ScanState& state, const NewDir* root, const std::optional<Owner>& owner,
        const Hooks& hooks = {});

    // The bytes before the saved tree: the volume, the modes, the lists and the sectors;
    // false when an archive could not be made.
    static bool appendScanInfo(std::vector<uint8_t>& out, const std::shared_ptr<Volume>& volume,
        const RecoverySessionFile::ScanState& state);

    // writeDir:fileDesc:forViewingTree: the records of dir and of everything below it, in
    // pre-order, without recursion, each folder's childrenArrayCount the number of child
    // records that follow it. Children come from the direct arrays (forViewingTree) or the
    // lists, which hold them in the same order. Entries that cannot be stored are counted in
    // leftOut. False when a write failed or the save was given up (error says which).
    static bool writeDir(const NewDir* dir, int fileDesc, bool forViewingTree, const Hooks& hooks, uint64_t& records,
        uint64_t& leftOut, std::string& error);
};
