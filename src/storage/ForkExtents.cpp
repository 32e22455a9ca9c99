/*
 * Turns the eight descriptors of an HFS+ extent record into runs of blocks, under differing rules
 * for where the used part ends. The two functions that may read beyond a zero start block first
 * bring the whole record into host order.
 */
#include "ForkExtents.h"

#include "ByteReaders.h"

#include <array>

namespace {

// The record in host order throughout: what follows the first descriptor of startBlock 0
// is swapped here, as the conversion would have done.
std::array<HFSPlusExtentDescriptor_, 8> inHostOrder(const HFSPlusExtentRecord_& record)
{
    std::array<HFSPlusExtentDescriptor_, 8> out{};
    bool converted = true;
    for (size_t i = 0; i < out.size(); ++i) {
        HFSPlusExtentDescriptor_ d = record[i];
        // The switch stays off for the rest of the record, and the zero descriptor itself is
        // swapped too, as its count may not be 0.
        if (d.startBlock == 0)
            converted = false;
        if (!converted) {
            d.startBlock = readBE32(reinterpret_cast<const uint8_t*>(&record[i].startBlock));
            d.blockCount = readBE32(reinterpret_cast<const uint8_t*>(&record[i].blockCount));
        }
        out[i] = d;
    }
    return out;
}

} // namespace

std::vector<Extent> ForkExtents::withNonZeroStart(const HFSPlusExtentRecord_& record)
{
    std::vector<Extent> out;
    // Zero starts are skipped without ending the list: starts 5, 0, 9 give two extents.
    for (const HFSPlusExtentDescriptor_& d : inHostOrder(record))
        if (d.startBlock != 0)
            out.emplace_back(d.startBlock, d.blockCount);
    return out;
}

std::span<const HFSPlusExtentDescriptor_> ForkExtents::beforeZeroStart(const HFSPlusExtentRecord_& record)
{
    size_t used = 0;
    while (used < std::size(record) && record[used].startBlock != 0)
        ++used;
    // A view into the caller's record, which must outlive it. No swapping is needed before the
    // first zero start.
    return {record, used};
}

std::vector<Extent> ForkExtents::beforeZeroCount(const HFSPlusExtentRecord_& record)
{
    std::vector<Extent> out;
    for (const HFSPlusExtentDescriptor_& d : inHostOrder(record)) {
        // Only the count ends this list; a run starting at block 0 is kept.
        if (d.blockCount == 0)
            break;
        out.emplace_back(d.startBlock, d.blockCount);
    }
    return out;
}

uint64_t ForkExtents::blocksIn(const std::vector<Extent>& extents)
{
    // Summed in 64 bits, since two large 32-bit counts can already exceed 32.
    uint64_t sum = 0;
    for (const Extent& e : extents)
        sum += e.blockCount;
    return sum;
}
