#pragma once

#include <cstdint>
#include <string>

// A graphic that an RTFD text names: its file name in the text's package and its size in
// points.
struct RtfGraphic {
    std::string filename;
    int64_t width = 0;
    int64_t height = 0;

    bool operator==(const RtfGraphic&) const = default;
};
