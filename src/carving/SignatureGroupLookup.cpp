/*
 * Builds a key from the sector's bytes and looks it up in a group's tree; startSector() must
 * precede the lookups of each sector.
 */
#include "SignatureGroupLookup.h"

#include "BTreeTableClassSig.h"

std::optional<uint64_t> SignatureGroupLookup::keyAt(std::span<const uint8_t> bytes, size_t at, int offset, int length)
{
    if (length <= 0)
        return 0;
    // at is compared with the size first, so the subtraction cannot wrap.
    if (length > 8 || offset < 0 || at > bytes.size() || size_t(offset) + size_t(length) > bytes.size() - at)
        return std::nullopt;
    uint64_t key = 0;
    // The bytes 49 44 give 0x49, then 0x4944.
    for (size_t k = 0; k < size_t(length); ++k)
        key = key << 8 | bytes[at + size_t(offset) + k];
    return key;
}

ItemTypeSig* SignatureGroupLookup::retrieve(const SignatureGroups::Group& group, std::span<const uint8_t> bytes,
    size_t at)
{
    if (group.holdsId && !idLookedUp_) {
        idLookedUp_ = true;
        return group.tree->retrieveKeyField(0x4944);
    }
    std::optional<uint64_t> key = keyAt(bytes, at, group.offset, group.length);
    return key ? group.tree->retrieveKeyField(*key) : nullptr;
}
