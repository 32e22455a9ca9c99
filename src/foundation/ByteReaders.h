#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The byte-reader rule of the on-disk parsers: the most significant byte lies at
// position + offset; the further bytes follow forwards when offset is 0 (big-endian) and
// backwards otherwise, so offset 3 (four bytes) or 1 (two bytes) reads a little-endian
// value that starts at position.
//
// The span forms check every byte: a byte outside the buffer (or before its start) reads
// as 0, so a value that straddles the end keeps only the bytes that exist.
uint32_t fourByteRead(std::span<const uint8_t> buffer, size_t position, size_t offset);
uint32_t twoByteRead(std::span<const uint8_t> buffer, size_t position, size_t offset);

// Unchecked forms for callers that have already bounded position and offset. A plain
// array argument decays to a pointer and picks these; wrap it in a span to be checked.
uint32_t fourByteRead(const uint8_t* buffer, size_t position, size_t offset);
uint32_t twoByteRead(const uint8_t* buffer, size_t position, size_t offset);

// Fixed byte-order loads; unaligned pointers are fine, bounds are the caller's.
inline uint16_t readBE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline uint32_t readBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline uint64_t readBE64(const uint8_t* p)
{
    return uint64_t(readBE32(p)) << 32 | readBE32(p + 4);
}

inline uint16_t readLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

inline uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline uint64_t readLE64(const uint8_t* p)
{
    return uint64_t(readLE32(p + 4)) << 32 | readLE32(p);
}
