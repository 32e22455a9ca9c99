#pragma once

#include "Tiff_DE.h"

#include <cstdint>
#include <vector>

// One image file directory as its reader stored it, in host order.
struct STiff_IFD {
    // 1 when the reader rejected the directory, 0 when it accepted it.
    uint8_t invalid = 0;
    uint32_t offset = 0;
    // 12 × entry count + 6.
    uint32_t size = 0;
    uint16_t count = 0;
    uint32_t nextOffset = 0;
};

// Holder of one TIFF directory and its entries, made zero-filled and without entries; its
// user fills the record in place and adds the entries in the order it read them.
class Tiff_IFD {
public:
    STiff_IFD& IFD() { return IFD_; }
    const STiff_IFD& IFD() const { return IFD_; }
    // Empty before the first addDE.
    const std::vector<Tiff_DE>& DEArray() const { return DEArray_; }
    void addDE(const Tiff_DE& entry) { DEArray_.push_back(entry); }

private:
    STiff_IFD IFD_;
    std::vector<Tiff_DE> DEArray_;
};
