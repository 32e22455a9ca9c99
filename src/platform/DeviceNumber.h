#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

// A device number as sysfs ("dev"), the udev database and mountinfo write it: "8:17".
struct DeviceNumber {
    uint32_t major = 0;
    uint32_t minor = 0;

    auto operator<=>(const DeviceNumber&) const = default;

    // nullopt unless the whole text is two decimal numbers that fit, joined by ':'.
    static std::optional<DeviceNumber> parse(std::string_view text);
};
