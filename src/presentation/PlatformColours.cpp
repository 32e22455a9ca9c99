/*
 * Picks one of three exact base colours and blends it linearly with white.
 */
#include "PlatformColours.h"

#include <array>

QColor PlatformColours::blendedWithWhite(Named colour, float fraction)
{
    std::array<float, 3> rgb = colour == Named::Orange ? std::array{1.0f, 0.5f, 0.0f}
        : colour == Named::Blue                        ? std::array{0.0f, 0.0f, 1.0f}
                                                       : std::array{0.0f, 1.0f, 0.0f};
    // For orange at 0.5, the green component goes 0.5 + 0.5 * 0.5 = 0.75.
    auto blend = [fraction](float component) { return component + (1.0f - component) * fraction; };
    return QColor::fromRgbF(blend(rgb[0]), blend(rgb[1]), blend(rgb[2]));
}
