#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>

class CatalogueValidation;
class Sig;

// The catalogue validator of InDesign databases (code 47): a document, sized by its master
// pages and the contents objects after its pages, or a book, named "indb". Docs:
// docs/formats/catalogue-validators.md.
class InDesignValidator {
public:
    // The length rounded up to 4096; none when a master page or a contents header is not one.
    static std::optional<CatalogueFind> checkInddAndOtherSuchFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
};
