/*
 * Turns a UTF-16 name into a single path component and offers variants of it when it is taken.
 * mapped replaces single units before the conversion to UTF-8; candidate works on the resulting
 * bytes and relies on cutUtf8 to keep within the limit.
 */
#include "SavedNames.h"

#include "Utf16.h"

#include <string>

namespace {

bool rejectedByRestrictedTargets(char16_t unit)
{
    switch (unit) {
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return unit < 0x20 || unit == 0x7f;
    }
}

} // namespace

std::string SavedNames::mapped(std::u16string_view name, const Rules& rules)
{
    std::u16string units(name);
    for (char16_t& unit : units) {
        if (unit == u'/')
            unit = rules.canSaveSlashes ? u':' : u'_';
        else if (unit == 0 || (rules.restrictedCharacters && rejectedByRestrictedTargets(unit)))
            unit = u'_';
    }
    std::string out = Utf16::toUtf8(units);
    if (out.empty())
        return "Untitled";
    if (out == "." || out == "..")
        return "_" + out;
    return out;
}

std::string_view SavedNames::cutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // text[end] is the first byte left out; a continuation byte there means the cut splits a
    // character. For "aé" (61 C3 A9) and a limit of 2, end moves from 2 to 1 and "a" remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string SavedNames::candidate(const std::string& mapped, uint32_t taken, size_t maxBytes)
{
    const size_t dot = mapped.rfind('.');
    std::string_view base(mapped), extension;
    if (dot != std::string::npos) {
        base = std::string_view(mapped).substr(0, dot);
        extension = std::string_view(mapped).substr(dot);
    }
    // 0 gives no mark, 2 gives "__", and 33 gives "_33".
    const std::string mark = taken <= kMostUnderscores ? std::string(taken, '_') : "_" + std::to_string(taken);
    if (base.size() + mark.size() + extension.size() <= maxBytes)
        return std::string(base) + mark + std::string(extension);
    if (mark.size() >= maxBytes)
        return {};
    // With a limit of 255, this takes an extension of 128 bytes or more.
    if (extension.size() > maxBytes / 2) {
        // An extension that long is no extension: the whole name is cut instead.
        return std::string(cutUtf8(mapped, maxBytes - mark.size())) + mark;
    }
    std::string cut =
        std::string(cutUtf8(base, maxBytes - mark.size() - extension.size())) + mark + std::string(extension);
    // Cutting can use up the whole base, so the names that mean a folder are ruled out again.
    return cut == "." || cut == ".." ? std::string() : cut;
}
