#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class CatalogueValidation;
class Sig;

// The one place that knows which catalogue validator a Sig's typeOfFile selects, and how a
// file it finds sets the Sig's skipFileSize. Codes 0 (a type the user added), 1 (a photo
// type), 7, 22, 29 and every code above 47 are accepted at their header with no check; a
// code whose validator is not built yet is refused, never accepted unchecked.
class CatalogueCodeTable {
public:
    enum class Status { Built, NotBuiltYet, NoCheck };
    // skipFileSize on a YES: NO, YES, YES when the validator found the file's end, or as
    // the caller set it.
    enum class SkipRule { No, Yes, WhenEndFound, Kept };
    // A validator: the file found at volume-relative sector atBlock for sig, or none.
    using Validator = std::optional<CatalogueFind> (*)(CatalogueValidation& validation, uint64_t atBlock,
        const Sig& sig);

    struct Entry {
        uint32_t typeOfFile;
        // The validator's name; empty for a code with no check.
        std::string_view validator;
        Status status;
        SkipRule skip;
        // Set exactly when the status is Built.
        Validator check;
    };

    // The entries of codes 0 to 47, in order.
    static std::span<const Entry> entries();
    // The entry of a code; a code above 47 takes the entry of one with no check.
    static const Entry& entryFor(uint32_t typeOfFile);

    enum class Answer { Yes, No, NotBuiltYet };
    // The check of a hit at volume-relative sector atBlock for sig, whose scratch fields
    // the caller has cleared. Built: the validator's answer, and on a YES what it found is
    // written into sig. No check: Yes, sig untouched. Not built yet: counted in validation,
    // sig untouched.
    static Answer check(CatalogueValidation& validation, uint64_t atBlock, Sig& sig);
    // foundSize, skipFileSize by the rule, skipSize (whole sectors of foundSize when
    // skipFileSize is YES) and the extension a find changes.
    static void record(const CatalogueFind& find, SkipRule skip, uint32_t bytesPerSector, Sig& sig);
};
