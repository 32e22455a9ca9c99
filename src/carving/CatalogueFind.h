#pragma once

#include "RtfGraphic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // An RTF text: the graphics of the last RTFD text (the Volume's rtfdArray) are counted
    // into skipSize; graphics, when set, replace them first (its text named some).
    bool rtfText = false;
    std::optional<std::vector<RtfGraphic>> graphics{};
    // Not empty: the file's own name (without extension) and folder path below Root.
    std::string name{};
    std::string parentPath{};

    static CatalogueFind of(uint64_t size, bool endFound = false)
    {
        CatalogueFind find;
        find.size = size;
        find.endFound = endFound;
        return find;
    }
    static CatalogueFind withEnd(uint64_t size) { return of(size, true); }
};
