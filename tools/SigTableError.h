#pragma once

#include <string>

// A fault of one row of the catalogue table: the row by its line and file type name.
struct SigTableError {
    int line = 0;
    std::string row;
    std::string message;

    // "<table>:<line>: "<row>": <message>", the form in which the build reports it.
    std::string describe(const std::string& table) const
    {
        return table + ":" + std::to_string(line) + ": \"" + row + "\": " + message;
    }
};
