#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>

class CatalogueValidation;
class Sig;

// The catalogue validators of MPEG streams: program and video elementary streams (code 19)
// and transport streams of 192-byte packets (31). Both answer with a length, 0 when none was
// measured. Docs: docs/formats/catalogue-validators.md.
class MpegValidators {
public:
    // A program stream: its packs, all taken to have the first one's length, up to the end
    // code or the first pack that is not there; the sector-aligned packs are recorded so
    // that a later hit on one is refused. None for a hit on a recorded pack, or for a pack
    // header not followed by another within 63 sectors. A video elementary stream: its
    // start codes, up to the sequence end and its zero padding, a gap longer than its
    // pictures could be, or a new sequence header on a sector boundary.
    static std::optional<CatalogueFind> checkMPGFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);
    // The packets whose sync byte stands at 4, up to the first that has none.
    static std::optional<CatalogueFind> checkMTSFileAtBlock(CatalogueValidation& v, uint64_t atBlock, const Sig& sig);

    // A transport stream is measured no further than this.
    static constexpr uint64_t kLongestTransportStream = 5000000001;
    static constexpr uint64_t kTransportPacket = 192;
};
