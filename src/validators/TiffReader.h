#pragma once

#include "FileCheck.h"

#include <cstdint>
#include <optional>
#include <string>

class ReadWindow;

// Reads the parts of a TIFF container in the file's byte order through a read window:
// directories, their 12-byte entries and the values they point to. Offsets count from
// the file's first byte and are 64-bit, so a 32-bit offset plus a count of entries never
// wraps. Accessors give nullopt when the read fails. Docs: docs/formats/tiff.md.
class TiffReader {
public:
    struct Entry {
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        // The value itself when it fits in four bytes, else the offset of the values.
        uint32_t value = 0;
    };

    static constexpr uint16_t kShort = 3;
    static constexpr uint16_t kUndefined = 7;

    // The byte order a header names: true for "II", false for "MM", nullopt otherwise.
    static std::optional<bool> littleEndian(FileHeader header);
    // Whether header bytes 2 and 3 hold 42 in either byte order.
    static bool hasMagic(FileHeader header);
    // The four bytes at header offset 4 in the given byte order: the first directory.
    static uint32_t firstDirectory(FileHeader header, bool littleEndian);
    // The size of one value of a type by the TIFF standard; 1 for a type it does not name.
    static uint32_t typeSize(uint16_t type);

    // The window must outlive the reader.
    TiffReader(ReadWindow& window, bool littleEndian) : window_(window), littleEndian_(littleEndian) {}

    std::optional<uint16_t> u16(uint64_t offset);
    std::optional<uint32_t> u32(uint64_t offset);
    // A value stored in width bytes; only the first four are read of a wider one, and a
    // width of 0 reads as 0 without a read.
    std::optional<uint32_t> value(uint64_t offset, uint32_t width);

    std::optional<uint16_t> entryCount(uint64_t directory) { return u16(directory); }
    // The first directory a RAW length walks: its offset (header bytes 4-7) when that lies in
    // 8 to 0xC800000 and its entry count when that lies in 2 to 100; nullopt otherwise or when
    // the read fails.
    struct Directory {
        uint32_t offset;
        uint16_t count;
    };
    std::optional<Directory> sizedFirstDirectory(FileHeader header);
    std::optional<Entry> entry(uint64_t directory, uint32_t index);
    // The offset of the directory after one of count entries (0 ends the chain).
    std::optional<uint32_t> nextDirectory(uint64_t directory, uint32_t count);
    // How many of count 12-byte entries from firstEntry lie wholly inside the window that a
    // read at readAt places: a directory whose count has no bound is walked only that far.
    uint32_t entriesInside(uint64_t readAt, uint64_t firstEntry, uint32_t count) const;
    // count raw bytes at offset (a Make or Model text, with whatever follows its end).
    std::optional<std::string> bytes(uint64_t offset, size_t count);
    // The last of an entry's four-byte values (a strip array's last offset or byte count):
    // the element at value offset + 4 × count − 4 when the count lies in fewest..most,
    // else the value field. Fails on a failed read and on an array offset above arrayCap.
    std::optional<uint32_t> lastValue(
        const Entry& e, uint32_t fewest, uint32_t most, std::optional<uint32_t> arrayCap = std::nullopt);

    bool isLittleEndian() const { return littleEndian_; }
    ReadWindow& window() { return window_; }

private:
    ReadWindow& window_;
    bool littleEndian_;
};
