#pragma once

#include "MediaRegistry.h"

#include <string>

// The registry built from sysfs and the udev database under a root folder ("/" on the
// machine, a fake tree in tests). Works from sysfs alone when there is no udev database.
class LinuxMediaRegistry : public MediaRegistry {
public:
    explicit LinuxMediaRegistry(std::string root) : root_(std::move(root)) {}

    Answer media() const override;

private:
    std::string root_;
};
