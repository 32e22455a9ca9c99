#pragma once

#include "SigTableError.h"
#include "SigTableRow.h"

#include <string_view>
#include <vector>

// Reads the catalogue table: one file type per line, nine fields separated by "|"
//   category | file type name | extension | offset | header | max MB | photo | validator | catalogues
// where the header is hexadecimal bytes ("FF D8 FF"), photo is "photo" or "-", the
// validator is a typeOfFile code or "-", and catalogues lists FR, PR and AL. Blank lines
// and lines starting with "#" are skipped.
class SigTable {
public:
    struct ParseResult {
        std::vector<SigTableRow> rows;
        std::vector<SigTableError> errors; // lines that could not be read
    };

    static ParseResult parse(std::string_view text);
};
