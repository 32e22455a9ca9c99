#include "PlatformColours.h"

QColor PlatformColours::orange()
{
    return QColor::fromRgbF(1.0f, 0.5f, 0.0f);
}

QColor PlatformColours::blue()
{
    return QColor::fromRgbF(0.0f, 0.0f, 1.0f);
}

QColor PlatformColours::green()
{
    return QColor::fromRgbF(0.0f, 1.0f, 0.0f);
}

QColor PlatformColours::blendedWithWhite(const QColor& colour, float fraction)
{
    auto blend = [fraction](float component) { return component + (1.0f - component) * fraction; };
    return QColor::fromRgbF(blend(colour.redF()), blend(colour.greenF()), blend(colour.blueF()), colour.alphaF());
}
