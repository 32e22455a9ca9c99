#pragma once

#include "ByteReaders.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// Bounds-checked reads of the multi-byte values of the file formats from bytes in memory.
// A byte outside the bytes reads as 0, so a value that runs past the end keeps only the
// bytes that exist (the rule of the foundation byte readers). The view does not own them.
class ByteView {
public:
    explicit ByteView(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t size() const { return bytes_.size(); }
    // Whether [position, position + count) lies inside.
    bool contains(size_t position, size_t count) const
    {
        return position <= bytes_.size() && count <= bytes_.size() - position;
    }

    uint8_t u8(size_t position) const { return position < bytes_.size() ? bytes_[position] : 0; }
    // Every sector's header test reads through these, so the whole-value case is inline.
    uint16_t be16(size_t position) const
    {
        return contains(position, 2) ? readBE16(bytes_.data() + position) : uint16_t(bigEndian(position, 2));
    }
    uint32_t be24(size_t position) const { return static_cast<uint32_t>(bigEndian(position, 3)); }
    uint32_t be32(size_t position) const
    {
        return contains(position, 4) ? readBE32(bytes_.data() + position) : uint32_t(bigEndian(position, 4));
    }
    uint16_t le16(size_t position) const
    {
        return contains(position, 2) ? readLE16(bytes_.data() + position) : uint16_t(littleEndian(position, 2));
    }
    uint32_t le24(size_t position) const { return static_cast<uint32_t>(littleEndian(position, 3)); }
    uint32_t le32(size_t position) const
    {
        return contains(position, 4) ? readLE32(bytes_.data() + position) : uint32_t(littleEndian(position, 4));
    }

    // The foundation readers' rule: most significant byte at position + offset, the others
    // forwards when offset is 0 and backwards otherwise.
    uint32_t fourByteRead(size_t position, size_t offset) const;
    uint32_t twoByteRead(size_t position, size_t offset) const;

    // Whether the bytes at position are exactly text (false when they run past the end).
    bool matches(size_t position, std::string_view text) const
    {
        return contains(position, text.size()) && std::memcmp(bytes_.data() + position, text.data(), text.size()) == 0;
    }

private:
    uint64_t bigEndian(size_t position, size_t width) const;
    uint64_t littleEndian(size_t position, size_t width) const;

    std::span<const uint8_t> bytes_;
};
