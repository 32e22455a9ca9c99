#pragma once

#include <QColor>

// The plain named colours the row colours of the tables and outlines start from, and their
// blend with white.
namespace PlatformColours {
QColor orange(); // (1, 0.5, 0)
QColor blue();   // (0, 0, 1)
QColor green();  // (0, 1, 0)
// Each component moved towards white by fraction (0 keeps the colour, 1 gives white), in
// single precision.
QColor blendedWithWhite(const QColor& colour, float fraction);
} // namespace PlatformColours
