#pragma once

#include "SigCatalogueGoal.h"
#include "SigTableError.h"
#include "SigTableRow.h"

#include <vector>

// What every row of the catalogue table must hold, and the rules over each compiled
// catalogue that the raw search depends on. Every fault names its row.
class SigTableChecks {
public:
    // Each row alone: names present, header of 1 to 8 bytes, offset at most 1024, maximum
    // size 1 to 4095 MB, a validator code that names a validator, a photo type whose
    // extension the photo method selects by, and a validator code wherever the catalogue
    // looks the type up by header.
    static std::vector<SigTableError> rowErrors(const std::vector<SigTableRow>& rows);

    // The rows of one catalogue, in catalogue order (SigTableCompiler::catalogueOrder):
    // - one type per extension, but for two photo types of "raw", which the photo method
    //   tells apart by the validator their names choose;
    // - among the types looked up by header, one per header value and offset;
    // - a type whose header pins every byte of a shorter one's, and more, comes before
    //   every type of the shorter one's offset and length: the search asks the groups of
    //   equal offset and length in the order of their first type and takes the first
    //   validator that accepts, so the shorter one's validator would claim its files
    //   (MP4's "ftyp" would claim QuickTime's "ftypqt  "); not where that validator is
    //   known to refuse them;
    // - the MP3 type is looked up by "ID" at offset 0 with the extension "mp3", which the
    //   sector-by-sector MP3 lookup and its retry depend on;
    // - "rtf" lies in "Documents" and the catalogue has "Images", which marking it marks
    //   for the graphics of RTFD texts.
    static std::vector<SigTableError> catalogueErrors(SigCatalogueGoal::Goal goal,
        const std::vector<SigTableRow>& rows);

    // Both, over every catalogue; catalogue rules only once every row is sound.
    static std::vector<SigTableError> allErrors(const std::vector<SigTableRow>& rows);
};
