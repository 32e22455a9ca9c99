#pragma once

#include "Extent.h"
#include "HFSPlusExtentDescriptor_.h"

#include <span>
#include <vector>

// The three ways the HFS+ steps end the eight extents of a fork or of an extents-overflow
// record (docs/formats/hfsplus.md, "Extent lists", says which step uses which).
//
// Each takes a record as the conversions leave it: in host order up to the first descriptor
// whose startBlock is 0 and in disk order from there on, since the conversion stops at it.
// The rules that look past that descriptor read what follows in host order.
class ForkExtents {
public:
    // Every descriptor whose startBlock is not 0: a 0 one is passed over, those after it
    // are still taken.
    static std::vector<Extent> withNonZeroStart(const HFSPlusExtentRecord_& record);
    // The descriptors before the first whose startBlock is 0, in place (all in host order).
    static std::span<const HFSPlusExtentDescriptor_> beforeZeroStart(const HFSPlusExtentRecord_& record);
    // The descriptors before the first whose blockCount is 0.
    static std::vector<Extent> beforeZeroCount(const HFSPlusExtentRecord_& record);

    // The blocks of a list, in 64 bits.
    static uint64_t blocksIn(const std::vector<Extent>& extents);
};
