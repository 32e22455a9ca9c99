/*
 * Accepts a RIFF header whose form type and first chunk read "AVI LIST"; riffLength does the
 * sizing.
 */
#include "AviFileCheck.h"

#include "ByteView.h"
#include "RiffSize.h"

bool AviFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    return bytes.matches(0, "RIFF") && bytes.matches(8, "AVI LIST");
}

uint64_t AviFileCheck::fileSizeCalculation(FileHeader header, uint64_t)
{
    return riffLength(header, 10240);
}
