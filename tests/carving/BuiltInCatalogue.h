#pragma once

#include "SigCatalogue.h"
#include "Array.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CarvingRig;
class SigNode;

// The file types of the built-in "recover files" catalogue (all, or those of the extensions
// given), marked, with the catalogue that owns them.
class BuiltInCatalogue {
public:
    explicit BuiltInCatalogue(const std::vector<std::string>& extensions = {});
    void add(const std::shared_ptr<SigNode>& node);

    SigCatalogue catalogue;
    ArrayRef marked;
};

// The catalogue method over rig's whole disk with the types of marked, from position.
void searchWholeDisk(CarvingRig& rig, ArrayRef marked, uint64_t position = 0);
