/*
 * Parses a major:minor pair strictly: from_chars takes no sign or leading space here, and the end
 * check refuses trailing text, so "8:17" passes and "8:17x" does not.
 */
#include "DeviceNumber.h"

#include <charconv>

namespace {
bool parseUInt(std::string_view text, uint32_t& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}
} // namespace

std::optional<DeviceNumber> DeviceNumber::parse(std::string_view text)
{
    size_t colon = text.find(':');
    DeviceNumber n;
    if (colon == std::string_view::npos || !parseUInt(text.substr(0, colon), n.major)
        || !parseUInt(text.substr(colon + 1), n.minor))
        return std::nullopt;
    return n;
}
