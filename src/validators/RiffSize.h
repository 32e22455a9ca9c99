#pragma once

#include "ByteView.h"
#include "FileCheck.h"

#include <cstdint>

// The length of a RIFF file from its header alone: the little-endian size at 4 counts what
// follows its own field. 0 when the size is below smallest or above 0xFFFFFFF0.
inline uint64_t riffLength(FileHeader header, uint32_t smallest)
{
    uint32_t size = ByteView(header).le32(4);
    return size >= smallest && size <= 0xFFFFFFF0 ? uint64_t(size) + 8 : 0;
}
