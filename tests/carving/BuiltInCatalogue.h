#pragma once

#include "SigCatalogue.h"
#include "Array.h"

#include <cstdint>
#include <memory>

class CarvingRig;
class SigNode;

// Every file type of the built-in "recover files" catalogue, marked, with the catalogue that
// owns them.
class BuiltInCatalogue {
public:
    BuiltInCatalogue();
    void add(const std::shared_ptr<SigNode>& node);

    SigCatalogue catalogue;
    ArrayRef marked;
};

// The catalogue method over rig's whole disk with the types of marked, from position.
void searchWholeDisk(CarvingRig& rig, ArrayRef marked, uint64_t position = 0);
