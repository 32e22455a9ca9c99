#pragma once

#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>

// A Volume's list of device sectors already taken by a measured file (mp3DoneArray), with a
// hash set beside it so that a disk of music is not searched quadratically. The list stays
// the record a snapshot keeps; the set follows it when the list is emptied or replaced.
class DoneSectorSet {
public:
    // list: the Volume's array of boxed sector numbers; none keeps the set alone.
    bool contains(const ArrayRef& list, uint64_t deviceSector);
    void add(const ArrayRef& list, uint64_t deviceSector);

private:
    void follow(const ArrayRef& list);

    const Array* list_ = nullptr;
    size_t known_ = 0;
    std::unordered_set<uint64_t> sectors_;
};
