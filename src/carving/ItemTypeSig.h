#pragma once

#include "BTreeKeyItem.h"
#include "Sig.h"

#include <cstdint>

// Item of BTreeTableClassSig: a signature by its header bytes taken as a number. The Sig
// belongs to the catalogue; the item only points at it.
class ItemTypeSig : public BTreeKeyItem<uint64_t> {
public:
    ItemTypeSig() = default;
    ItemTypeSig(uint64_t key, Sig* sig) : BTreeKeyItem(key), sig_(sig) {}

    Sig* sig() const { return sig_; }
    void setSig(Sig* sig) { sig_ = sig; }

    // A second signature with the same header joins this entry's extraExts, so one entry
    // serves both.
    void mergeDuplicate(const ItemTypeSig& later) const
    {
        if (sig_ && later.sig_)
            sig_->addToExtraExts(*later.sig_);
    }

private:
    Sig* sig_ = nullptr;
};
