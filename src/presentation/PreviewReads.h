#pragma once

#include "ExtentReadPattern.h"

#include <atomic>
#include <cstdint>
#include <vector>

class DMedia;

// The device reads of a preview, on its reader's thread, through the volume's preview read
// (its failure rules: a device that has gone shows "! Can not show preview" and closes the
// preview) and one read session of the volume's device. Nothing is written anywhere.
class PreviewReads {
public:
    // The largest single read, and the most bytes held.
    static constexpr uint64_t kMaxBytes = 50'000'000;

    enum class Status {
        Loaded, // bytes holds what was read
        Failed, // a device read failed, or a read was empty, too large or past 64 bits
        Stopped, // stop was raised
    };
    struct Result {
        Status status = Status::Loaded;
        std::vector<uint8_t> bytes;
    };

    // getPreviewData: the file's data by the saving's read pattern, exactly its size (fewer
    // bytes when its extents hold less). stop is polled before each read; reading ends once
    // more than kMaxBytes are held, keeping them.
    static Result getPreviewData(const DMedia& volume, const ExtentReadPattern::File& file,
        const std::atomic<bool>& stop);
    // The first block of the first extent, for the text preview; no bytes without extents.
    static Result firstBlock(const DMedia& volume, const ExtentReadPattern::File& file, const std::atomic<bool>& stop);
};
