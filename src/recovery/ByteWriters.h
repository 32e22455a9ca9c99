/*
 * Stores integers byte by byte with shifts, so the result depends on neither the host's byte order
 * nor the alignment of p: putBE16 of 0x1234 writes 0x12, then 0x34.
 */
#pragma once

#include <cstdint>

// Fixed byte-order stores into a buffer the caller has sized.
inline void putBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline void putBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline void putBE64(uint8_t* p, uint64_t v)
{
    putBE32(p, uint32_t(v >> 32));
    putBE32(p + 4, uint32_t(v));
}

inline void putLE64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
