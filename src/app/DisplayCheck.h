#pragma once

#include <functional>

// Whether the program can show its window. Without a graphical session the toolkit would
// abort with a core dump; the program prints one line and exits instead.
class DisplayCheck {
public:
    using Getenv = std::function<const char*(const char*)>;
    // A display, a Wayland socket or a chosen toolkit platform (offscreen in tests).
    static bool hasGraphicalSession(const Getenv& getenv);
    static const char* noSessionLine();

    // While it lives, a fatal toolkit message (a display named but not reachable) prints
    // noSessionLine and exits with status 1; the toolkit's other messages of that time are
    // held back and passed on when it ends, so a failed start prints only that line.
    class Guard {
    public:
        Guard();
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };
};
