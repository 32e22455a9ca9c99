#pragma once

#include <cstdint>
#include <string>

// A byte count as shown to the user: "%.2f KB" of the count / 1000 up to 999,999 bytes,
// "%.2f MB" of the count / 1,000,000 up to 999,999,999, "%.2f GB" of the count /
// 1,000,000,000 above, in single precision. Zero reads "0.00 KB".
class SizeText {
public:
    static std::string of(uint64_t bytes);
    // The same texts and thresholds, computed in double precision (the drive lists' sizes).
    static std::string inDoublePrecision(uint64_t bytes);
    // As tables, tool tips and totals show it: zero reads "0 KB".
    static std::string inTables(uint64_t bytes);
};
