/*
 * Tests the marks in the header and leaves the length to riffLength.
 */
#include "WavFileCheck.h"

#include "ByteView.h"
#include "RiffSize.h"

bool WavFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    // AVI files begin with "RIFF" too, so the form type at byte 8 decides.
    return bytes.matches(0, "RIFF") && bytes.matches(8, "WAVE");
}

uint64_t WavFileCheck::fileSizeCalculation(FileHeader header, uint64_t)
{
    return riffLength(header, 4096);
}
