#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>

class CatalogueValidation;
class Sig;

// The catalogue validators of chunked audio and video: WAVE (code 13), MIDI (14), AVI (18)
// and AIFF (28). WAVE, AVI and AIFF are sized by their header's size field as it stands;
// MIDI by a walk over its chunks. Each needs its first sector: none when it cannot be read.
// Docs: docs/formats/catalogue-validators.md.
class RiffIffValidators {
public:
    // RIFF size + 8; a WAVE of MPEG Layer III audio (format 0x55) is the MP3 validator's.
    static std::optional<CatalogueFind> checkWAVFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // RIFF size + 2048, with no test.
    static std::optional<CatalogueFind> checkAVIFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // BE FORM size + 8.
    static std::optional<CatalogueFind> checkAIFF_FileAtBlock(
        CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The offset of the first chunk that is neither MThd nor MTrk, + 2.
    static std::optional<CatalogueFind> checkMIDIFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
};
