#pragma once

#include <string>

// The product variant (usingWhichPart, 0 to 3): 0 offers the three goals, 1 to 3 one goal
// each. The build makes one program per variant from the same sources; each passes its own
// value to the controller. Unknown values are taken as 0.
class ProductVariant {
public:
    // "kvd", "kvdb", "kvdm", "kvdp".
    static std::string sessionExtension(int part);
    // "Main Screen", "Recover Files", "Recover Photos", "Recover Partitions".
    static std::string startScreen(int part);
    // The name a saved session is offered under, "%@" standing for the date:
    // "Vyn recovery session %@" and the like.
    static std::string sessionNameFormat(int part);
    // The name each variant is delivered under, by which the launcher knows the program.
    static std::string bundleIdentifier(int part);
};
