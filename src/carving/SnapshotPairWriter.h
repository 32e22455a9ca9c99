#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TrustedFolder;

// Makes the auto-recovery snapshot pair so that a crash at any instant leaves a pair that can
// be read: both files are written as temporary files (O_EXCL, O_NOFOLLOW, 0600), synced and
// renamed into place, the position file last, so a reader sees the old pair, the new data
// with the old position (which a resumed search starts from anyway), or the new pair. The
// position file holds the first unit from the start: an empty one would restart the search
// from the beginning of its range.
class SnapshotPairWriter {
public:
    // The steps in order; a test stops the writer after one to see what a crash leaves.
    enum class Step { DataFilled, DataSynced, PositionSynced, DataRenamed, PositionRenamed };
    struct Hooks {
        // false stops the writer after that step, as a crash would.
        std::function<bool(Step)> goOn;
    };
    struct Result {
        bool written = false;
        std::string error;
    };

    // fill writes the data file's contents at the descriptor; false gives up. A fresh search
    // (resumed false) first deletes an old pair, which belongs to no search any more; a
    // resumed one keeps it until the new pair has taken its place.
    static Result write(const TrustedFolder& folder, const std::function<bool(int fd)>& fill, uint64_t firstUnit,
        bool resumed, const Hooks& hooks = {});

    // The unit as the position file holds it: 8 bytes, big-endian.
    static void encodePosition(uint64_t unit, uint8_t (&bytes)[8]);
    // Puts bytes into a temporary file beside name, synced, then renames it over name.
    static bool replaceFile(int folder, const char* name, const uint8_t* bytes, size_t length, std::string& error);
};
