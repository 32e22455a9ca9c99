#pragma once

#include "SigCatalogueGoal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One file type of the built-in catalogue table (resources/signatures.txt), as written
// there; SigTableChecks says which values it may hold.
struct SigTableRow {
    int line = 0; // in the table, from 1
    std::string category;
    std::string software; // the file type name
    std::string extension;
    uint64_t offset = 0;
    std::vector<uint8_t> header; // in file order
    uint64_t defaultSize = 0;    // MB
    // The photo method has a validator for this type, chosen by its extension.
    bool photo = false;
    // The catalogue validator code (typeOfFile) when the type is looked up by header.
    std::optional<uint32_t> validator;
    std::array<bool, 3> inCatalogue{}; // by SigCatalogueGoal::Goal

    bool holdsIn(SigCatalogueGoal::Goal goal) const { return inCatalogue[goal]; }
    // The header bytes as the big-endian number a Sig holds.
    uint64_t headerValue() const;
};
