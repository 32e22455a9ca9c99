#pragma once

#include <cstdint>

// One directory entry as its reader stored it, in host order.
struct STiff_DE {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // The value itself when it fits in four bytes, else the offset of the values.
    uint32_t valueOrOffset = 0;
};

// Holder of one TIFF directory entry, made zero-filled; its user fills the record in place.
class Tiff_DE {
public:
    STiff_DE& DE() { return DE_; }
    const STiff_DE& DE() const { return DE_; }

private:
    STiff_DE DE_;
};
