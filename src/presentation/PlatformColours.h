#pragma once

#include <QColor>

// The plain named colours the row colours of the tables and outlines start from: orange
// (1, 0.5, 0), blue (0, 0, 1) and green (0, 1, 0).
namespace PlatformColours {
enum class Named { Orange, Blue, Green };
// The colour with each component moved towards white by fraction (0 keeps the colour, 1
// gives white), in single precision from the exact components.
QColor blendedWithWhite(Named colour, float fraction);
} // namespace PlatformColours
