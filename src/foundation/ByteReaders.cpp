/*
 * Assembles two- and four-byte values, most significant byte first. The span forms fetch through
 * byteAt, which tests each index; the pointer forms index directly.
 */
#include "ByteReaders.h"

namespace {

// Byte k (0 = most significant) of the value under the reader rule, or 0 outside the span.
uint8_t byteAt(std::span<const uint8_t> buffer, size_t position, size_t offset, size_t k)
{
    // An unsigned sum that wraps comes out smaller than its first operand; such a position counts
    // as outside the buffer.
    size_t base = position + offset;
    if (base < position)
        return 0;
    size_t index;
    if (offset == 0) {
        index = base + k;
        if (index < base)
            return 0;
    } else {
        // Reading backwards past the start would wrap the index.
        if (base < k)
            return 0;
        index = base - k;
    }
    return index < buffer.size() ? buffer[index] : 0;
}

template <class ByteAt>
uint32_t assemble(size_t width, ByteAt byte)
{
    uint32_t value = 0;
    for (size_t k = 0; k < width; ++k)
        value = value << 8 | byte(k);
    return value;
}

} // namespace

uint32_t fourByteRead(std::span<const uint8_t> buffer, size_t position, size_t offset)
{
    // For bytes 78 56 34 12, position 0 and offset 3, this reads indices 3, 2, 1, 0 and gives
    // 0x12345678.
    return assemble(4, [&](size_t k) { return byteAt(buffer, position, offset, k); });
}

uint32_t twoByteRead(std::span<const uint8_t> buffer, size_t position, size_t offset)
{
    return assemble(2, [&](size_t k) { return byteAt(buffer, position, offset, k); });
}

uint32_t fourByteRead(const uint8_t* buffer, size_t position, size_t offset)
{
    const uint8_t* msb = buffer + position + offset;
    return assemble(4, [&](size_t k) { return offset == 0 ? msb[k] : *(msb - k); });
}

uint32_t twoByteRead(const uint8_t* buffer, size_t position, size_t offset)
{
    const uint8_t* msb = buffer + position + offset;
    return assemble(2, [&](size_t k) { return offset == 0 ? msb[k] : *(msb - k); });
}
