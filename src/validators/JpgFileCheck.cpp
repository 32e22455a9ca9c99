/*
 * Accepts a candidate by its first four bytes, then opens a window on its sector and has JpegWalk
 * find the length under the still-image rules.
 */
#include "JpgFileCheck.h"

#include "ByteView.h"
#include "JpegWalk.h"
#include "ReadWindow.h"

JpgFileCheck::JpgFileCheck(std::string path, ScanContext& context) : mountPath(std::move(path)), context_(context) {}

bool JpgFileCheck::isFile(FileHeader header, uint64_t)
{
    ByteView bytes(header);
    if (bytes.u8(0) != 0xFF || bytes.u8(1) != 0xD8 || bytes.u8(2) != 0xFF)
        return false;
    // This byte completes the first segment's marker: a table (C4, DB), application data (E0, E1,
    // EE) or a comment (FE).
    switch (bytes.u8(3)) {
    case 0xC4:
    case 0xDB:
    case 0xE0:
    case 0xE1:
    case 0xEE:
    case 0xFE:
        return true;
    default:
        return false;
    }
}

uint64_t JpgFileCheck::fileSizeCalculation(FileHeader, uint64_t sector)
{
    ReadWindow window(readDiskFromJpgFileCheck, mountPath, context_, sector);
    return JpegWalk::length(window, JpegWalk::Rules::jpgFile());
}
