#pragma once

#include <string>

// Which paths the device reads may open: block devices and the paths of the current drive
// list. A path from a session or snapshot file is outside input and must pass here.
class DevicePolicy {
public:
    static bool mayRead(const std::string& path);
    // Tests read disk images: with this set, regular files are accepted too.
    static void setAcceptImageFiles(bool accept);
    static bool acceptImageFiles();
};
