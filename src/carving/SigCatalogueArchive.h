#pragma once

#include "SigCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A catalogue file's bytes: a keyed archive whose root is the array of category nodes
// (docs/formats/signature-catalogue.md). The Sig and SigNode archive classes must be
// registered before reading.
class SigCatalogueArchive {
public:
    struct ReadResult {
        SigCatalogue catalogue; // empty when refused
        std::string error;      // why the bytes were refused; empty when read
        bool ok() const { return error.empty(); }
    };

    // A catalogue file is outside input. Besides the refusals of the archive reader, the
    // root must be an array of category nodes (kind 1, no Sig) whose children are file-type
    // nodes (kind 2, with a Sig, without children), each node standing once in the tree.
    // A catalogue read is linked (see link).
    static ReadResult read(const uint8_t* bytes, size_t length);
    static ReadResult read(const std::vector<uint8_t>& bytes);

    // The archive of the whole catalogue; empty only if the property list cannot be written.
    static std::vector<uint8_t> archivedData(const SigCatalogue& catalogue);

    // What the archive does not hold: each file type's parent is its category, and a
    // category holds built-in types when one of its Sigs is preInstalled.
    static void link(const SigCatalogue& catalogue);

private:
    static std::string shapeError(const SigCatalogue& catalogue);
};
