#pragma once

#include <cstdint>
#include <map>
#include <string>

// The properties udev recorded for a block device in /run/udev/data/b<major>:<minor>
// (its "E:" lines). Missing on systems without udev; callers then work from sysfs alone.
class UdevDatabase {
public:
    explicit UdevDatabase(std::string root) : root_(std::move(root)) {}

    // Empty when the device has no record.
    std::map<std::string, std::string> properties(uint32_t major, uint32_t minor) const;

    // A value of the *_ENC keys with its "\xHH" escapes resolved.
    static std::string decoded(const std::string& encoded);

private:
    std::string root_;
};
