#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Hands out default-constructed objects of T with addresses that stay put until the pool is
// destroyed, which frees them all at once. Objects are never returned one by one: an
// ordered index only grows and is released as a whole.
//
// Chunks grow geometrically, so a small index (a signature group holds a handful of
// entries) costs a few objects while a large one costs few allocations.
template <class T>
class BTreePool {
public:
    BTreePool() = default;
    BTreePool(const BTreePool&) = delete;
    BTreePool& operator=(const BTreePool&) = delete;

    T* make()
    {
        if (used_ == capacity_) {
            capacity_ = capacity_ == 0 ? kFirstChunk : std::min(capacity_ * 2, kLargestChunk);
            chunks_.push_back(std::make_unique<T[]>(capacity_));
            used_ = 0;
        }
        return &chunks_.back()[used_++];
    }

private:
    static constexpr size_t kFirstChunk = 4;
    static constexpr size_t kLargestChunk = 16384;

    std::vector<std::unique_ptr<T[]>> chunks_;
    size_t used_ = 0;
    size_t capacity_ = 0;
};
