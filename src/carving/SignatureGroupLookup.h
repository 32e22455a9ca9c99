#pragma once

#include "SignatureGroups.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class ItemTypeSig;

// The lookups of the signature groups at one sector after another. A group's key at a
// sector is the big-endian number of its length's bytes at its offset from the sector's
// first byte; the group of two-byte headers at offset 0 that holds "ID" is offered "ID"
// once per sector whatever the sector's first bytes, and its own bytes on a second lookup.
class SignatureGroupLookup {
public:
    // The key of a group of offset and length at position at of bytes: 0 for a length of 0
    // or less; nullopt when the bytes do not reach or the length is over 8.
    static std::optional<uint64_t> keyAt(std::span<const uint8_t> bytes, size_t at, int offset, int length);

    // A new sector: its "ID" lookup is still to come.
    void startSector() { idLookedUp_ = false; }
    // The entry of the group for the sector at position at of bytes, or null.
    ItemTypeSig* retrieve(const SignatureGroups::Group& group, std::span<const uint8_t> bytes, size_t at);

private:
    bool idLookedUp_ = false;
};
