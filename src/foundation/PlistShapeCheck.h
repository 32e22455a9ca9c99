#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Looks at property-list bytes before libplist does. libplist 2.2 parses binary lists and
// frees every list by recursion, so a deep nesting overflows the stack; and it copies a
// binary container once for every reference to it, so a few hundred bytes of containers
// that each refer twice to the next expand to billions of nodes. Both can come from a
// damaged or hostile file.
class PlistShapeCheck {
public:
    // Empty when the bytes may be handed to libplist; otherwise why not. Containers may
    // nest maxDepth deep; a binary list may expand to no more nodes than it has bytes,
    // which no list without shared containers exceeds. Bytes that are no property list at
    // all pass: parsing them is libplist's refusal.
    static std::string check(const uint8_t* bytes, size_t length, size_t maxDepth);

private:
    static std::string checkBinary(const uint8_t* bytes, size_t length, size_t maxDepth);
    static std::string checkXML(const uint8_t* bytes, size_t length, size_t maxDepth);
};
