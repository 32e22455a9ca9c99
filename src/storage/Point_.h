#pragma once

#include <cstdint>

// Finder coordinates inside catalog records, carried as stored.
struct Point_ {
    int16_t v;
    int16_t h;
};

struct Rect_ {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

static_assert(sizeof(Point_) == 4);
static_assert(sizeof(Rect_) == 8);
