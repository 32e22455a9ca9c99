#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The directories a walk has entered. A next-directory or sub-directory offset that points
// back to one of them ends the walk, so a damaged chain that loops is walked once; the
// walks' own caps on the number of directories bound it in every other case.
class TiffChain {
public:
    // Records offset; false when it was entered before.
    bool enter(uint64_t offset);
    size_t size() const { return entered_.size(); }

private:
    std::vector<uint64_t> entered_;
};
