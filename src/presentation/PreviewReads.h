#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

class DMedia;
struct NewDir;

// The device reads of a preview, on its reader's thread: the file's data read as saving reads
// it (RecoveredFileReader), its failures reported through the volume's preview read (a device
// that has gone shows "! Can not show preview" and closes the preview), within one read
// session of the volume's device. The reader is registered with the tree's readers, so the
// node stays as it is while it is read. Nothing is written anywhere.
class PreviewReads {
public:
    // The most bytes held, and the largest block of the text preview.
    static constexpr uint64_t kMaxBytes = 50'000'000;

    enum class Status {
        Loaded, // bytes holds what was read
        Failed, // a device read failed, or the file's blocks cannot be read as given
        Stopped, // stop was raised
    };
    struct Result {
        Status status = Status::Loaded;
        std::vector<uint8_t> bytes;
    };

    // getPreviewData: exactly the file's size (fewer bytes when its extents hold less). stop
    // is polled before each extent and read; reading ends once more than kMaxBytes are held,
    // keeping them. readBytes: the largest read (tests make it small).
    static Result getPreviewData(const DMedia& volume, const NewDir& file, const std::atomic<bool>& stop,
        size_t readBytes = kReadBytes);
    // The first block of the file's data, for the text preview, as blockOf gives it.
    static Result firstBlock(const DMedia& volume, const NewDir& file, const std::atomic<bool>& stop);
    // The block of blockBytes at the start of data, zeros past its end; Failed for a block of
    // 0 bytes or of more than kMaxBytes.
    static Result blockOf(std::span<const uint8_t> data, uint64_t blockBytes);

private:
    static constexpr size_t kReadBytes = size_t(4) << 20;
};
