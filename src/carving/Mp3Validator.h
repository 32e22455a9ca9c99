#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>

class CatalogueValidation;
class Sig;

// The catalogue validator of MPEG audio (code 16; MPEG 1, 2 and 2.5, Layers I to III), bare,
// behind an ID3v2 tag or inside a WAVE file: the file is measured by walking its frames.
// Docs: docs/formats/catalogue-validators.md.
class Mp3Validator {
public:
    // The end of the frame walk, marked as the file's end; none when the hit is a sector of
    // a file measured before, when no two frames follow each other, or for fewer than ten
    // frames. Every sector-aligned frame walked is marked measured, found or not.
    static std::optional<CatalogueFind> checkMP3FileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);

    // The numBits bits of value whose highest is bit startBit (bit 0 the least significant).
    static uint32_t mp3BitCheck(uint32_t value, int startBit, int numBits);
    // The 28-bit size of a big-endian synchsafe integer (an ID3v2 tag's).
    static uint32_t mp3BitShredder(uint32_t value);
    // Hz for a version (1: MPEG 1, 2: MPEG 2, 4: MPEG 2.5) and sampling index; 0 for index 3.
    static uint32_t getMP3SampleRateFreqForVersion(uint32_t version, uint32_t samplingRate);
    // kbit/s by the published tables; 0 for index 0 or 15 and for an unknown version or layer.
    static uint32_t getMP3BitRateIndexValueForVersion(uint32_t version, uint32_t layer, uint32_t bitrateIndex);
};
