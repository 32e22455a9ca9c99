/*
 * Bounds the stored length before copying, so the UTF-8 form, built from that copy, never reads
 * past the name array.
 */
#include "CatalogName.h"

#include "Utf16.h"

#include <algorithm>

std::u16string CatalogName::units(const HFSUniStr255_& name)
{
    size_t count = std::min<size_t>(name.length, 255);
    std::u16string out(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = name.unicode[i];
    return out;
}

std::string CatalogName::toUtf8(const HFSUniStr255_& name)
{
    return Utf16::toUtf8(units(name));
}
