#pragma once

#include <string>

// The build-time product variant (usingWhichPart, 0 to 3): 0 offers the three goals, 1 to 3
// one goal each.
class ProductVariant {
public:
    static int usingWhichPart();
    // "kvd", "kvdb", "kvdm", "kvdp".
    static std::string sessionExtension(int part);
    // "Main Screen", "Recover Files", "Recover Photos", "Recover Partitions".
    static std::string startScreen(int part);
};
