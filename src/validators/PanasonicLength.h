#pragma once

#include "FileCheck.h"

#include <cstdint>
#include <string>

class ReadVolume;
struct ScanContext;

// The length that Panasonic and Leica RAW files share: the end of IFD0's strips, with the
// JPEG preview named by IFD0's tag 46 measured and reported, not counted.
// Docs: docs/formats/panasonic-leica-hasselblad.md.
class PanasonicLength {
public:
    // The length of the file at sector, 0 to reject. The stop request is not looked at.
    static uint64_t fileSize(const ReadVolume& reader, const std::string& path, ScanContext& context, FileHeader header,
        uint64_t sector);
    // The length of the JPEG stream that starts offset bytes into sector, 0 when none
    // starts there; a stop request or 5 MiB without its end gives the length so far.
    static uint64_t jpegSize(const ReadVolume& reader, const std::string& path, ScanContext& context, uint64_t sector,
        uint32_t offset);
};
