#pragma once

#include "ByteView.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ReadVolume;
struct ScanContext;

// The 64 KB read window through which a validator takes a candidate file's bytes from the
// device. Values are asked for by their offset in the file; a value that is not wholly in
// the window in memory makes the window move to it first, so a field that straddles a
// window's end is read whole. Accessors give nullopt when that read fails.
//
// Reads fail without touching the device when the context's sector size is not one of
// ScanContext::validSectorSize or the offset is past any file a validator sizes. The
// first failed device read of a run shows the reader's "!Error" alert; later ones in the
// same run (the same context) are only logged.
//
// Its reads go through the DeviceReadSession of the path that the carving thread holds, so
// a raw search that opens one reads the validators' windows through the same descriptor.
class ReadWindow {
public:
    static constexpr uint32_t kBytes = 65536;
    // Offsets beyond this are no part of any file a validator sizes.
    static constexpr uint64_t kMaxOffset = uint64_t(1) << 40;
    // The most bytes one access may ask for: a window less the largest sector, so that a
    // window placed at the sector holding the first byte always holds the last.
    static constexpr size_t kLongestRun = kBytes - 4096;

    // Where a moved window starts: at the sector that holds the wanted offset, or at the
    // 64 KB boundary below it, counted from the file's first sector (a field across that
    // boundary is read from its own sector).
    enum class Placement { Sliding, Aligned };

    // The file starts at byte startByte counted from the start of sector on the device.
    // The reader, path and context must outlive the window.
    ReadWindow(const ReadVolume& reader, const std::string& path, ScanContext& context, uint64_t sector,
        Placement placement = Placement::Sliding, uint64_t startByte = 0);
    ReadWindow(const ReadWindow&) = delete;
    ReadWindow& operator=(const ReadWindow&) = delete;

    // Reads the window that holds offset, placed as the placement says.
    bool load(uint64_t offset);

    std::optional<uint8_t> u8(uint64_t offset);
    std::optional<uint16_t> be16(uint64_t offset);
    std::optional<uint32_t> be24(uint64_t offset);
    std::optional<uint32_t> be32(uint64_t offset);
    std::optional<uint16_t> le16(uint64_t offset);
    std::optional<uint32_t> le24(uint64_t offset);
    std::optional<uint32_t> le32(uint64_t offset);
    // The foundation readers' rule (see ByteView); bytes before the file's start read as 0.
    std::optional<uint32_t> fourByteRead(uint64_t offset, uint32_t byteOffset);
    std::optional<uint32_t> twoByteRead(uint64_t offset, uint32_t byteOffset);

    // count bytes (at most kLongestRun) at offset, for a search over them.
    std::optional<std::span<const uint8_t>> bytes(uint64_t offset, size_t count);

    // The offset of the first byte equal to value in [from, to), or to when there is none.
    std::optional<uint64_t> find(uint8_t value, uint64_t from, uint64_t to);

    // How many windows have been read (tests and benchmarks count them).
    int reads() const { return reads_; }
    // The device sector at which the window in memory starts; nullopt before a read.
    std::optional<uint64_t> windowSector() const;
    // The file offset just past the window that a read at offset places: how far a walk
    // takes bytes from that one read.
    uint64_t endOfReadAt(uint64_t offset) const;

private:
    // Makes [offset, offset + count) present; the position of offset in the buffer.
    std::optional<size_t> ensure(uint64_t offset, size_t count);
    template <class T>
    std::optional<T> value(uint64_t offset, size_t width, T (ByteView::*reader)(size_t) const);
    std::optional<uint32_t> readerRule(uint64_t offset, uint32_t byteOffset, size_t width);
    bool readAt(uint64_t windowStart);
    ByteView view() const { return ByteView(buffer_); }

    const ReadVolume& reader_;
    const std::string& path_;
    ScanContext& context_;
    uint64_t sector_;
    uint64_t startByte_;
    Placement placement_;
    std::vector<uint8_t> buffer_;
    // The window in memory, in bytes from the start of sector_.
    std::optional<uint64_t> windowStart_;
    int reads_ = 0;
};
