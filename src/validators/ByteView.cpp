/*
 * Holds the byte-by-byte reads used for three-byte values and for values that run past the end,
 * and forwards the offset forms to the foundation readers.
 */
#include "ByteView.h"

uint64_t ByteView::bigEndian(size_t position, size_t width) const
{
    uint64_t value = 0;
    // Without the comparison, a position that wraps round size_t would read bytes from the start.
    for (size_t k = 0; k < width; ++k)
        value = value << 8 | (position + k >= position ? u8(position + k) : 0);
    return value;
}

uint64_t ByteView::littleEndian(size_t position, size_t width) const
{
    uint64_t value = 0;
    for (size_t k = width; k-- > 0;)
        value = value << 8 | (position + k >= position ? u8(position + k) : 0);
    return value;
}

uint32_t ByteView::fourByteRead(size_t position, size_t offset) const
{
    return ::fourByteRead(bytes_, position, offset);
}

uint32_t ByteView::twoByteRead(size_t position, size_t offset) const
{
    return ::twoByteRead(bytes_, position, offset);
}
