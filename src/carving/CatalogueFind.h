#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a catalogue validator found at a hit: a file of size bytes. Its code's skip rule
// (CatalogueCodeTable) turns it into the Sig's scratch fields.
struct CatalogueFind {
    uint64_t size = 0;
    // The validator found where the file ends (an end mark), so the search may jump over it.
    bool endFound = false;
    // Not empty: the Sig's extension becomes this, for this hit and the later ones.
    std::string extension;
    // Set: the search jumps over this many bytes instead of size.
    std::optional<uint64_t> jump = std::nullopt;

    static CatalogueFind of(uint64_t size) { return {size, false, {}, {}}; }
    static CatalogueFind withEnd(uint64_t size) { return {size, true, {}, {}}; }
};
