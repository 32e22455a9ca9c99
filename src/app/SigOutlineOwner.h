#pragma once

#include <cstdint>

class SigNode;

// What the catalogue outline's model hands to the one who shows it: the edits of a mark and
// of a maximum size, which the owner applies to the catalogue.
class SigOutlineOwner {
public:
    virtual ~SigOutlineOwner() = default;
    virtual void sigOutlineMarkClicked(SigNode& node, bool value) = 0;
    virtual void sigOutlineSizeEdited(SigNode& node, uint32_t megabytes) = 0;
};
