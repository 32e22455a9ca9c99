/*
 * Turns a file's extent list into the sequence of device reads that fetches its data. File::of
 * copies what is needed from the node, and forEach then computes each read, hands it to the
 * callback and adds its bytes to a running total that ends the sequence once the size is reached.
 * Positions are computed with overflow checks before the callback sees them.
 */
#include "ExtentReadPattern.h"

#include "NewDir.h"

#include <limits>

ExtentReadPattern::File ExtentReadPattern::File::of(const NewDir& node, uint64_t volumeStart)
{
    File file;
    file.fileSize = node.fileSize;
    // A start past 64 bits is kept at the top, where every read's end overflows and none is made.
    if (__builtin_add_overflow(volumeStart, uint64_t(node.blocksStartsAtSector), &file.firstSector))
        file.firstSector = std::numeric_limits<uint64_t>::max();
    file.sectorsPerBlock = node.sectorsPerBlock;
    uint32_t taken = 0;
    for (const ExtP* x = node.dataExtList; x && taken < node.dataExtCount; x = x->next, ++taken)
        file.extents.emplace_back(x->startBlock, x->blockCount);
    return file;
}

uint64_t ExtentReadPattern::blocksFor(uint64_t size, uint64_t blockBytes)
{
    if (blockBytes == 0)
        return 0;
    // The remainder is tested instead of adding blockBytes - 1 to the size, a sum that could wrap
    // for sizes near the 64-bit limit. 4097 bytes in blocks of 4096 need 2 blocks.
    return size / blockBytes + (size % blockBytes != 0);
}

bool ExtentReadPattern::forEach(const File& file, uint32_t bytesPerSector, const std::function<bool(const Read&)>& read)
{
    if (file.fileSize == 0 || file.extents.empty())
        return true;
    const uint64_t spb = file.sectorsPerBlock;
    const uint64_t blockBytes = spb * bytesPerSector;
    if (blockBytes == 0)
        return false;
    uint64_t covered = 0;
    enum class Step { More, Covered, Failed };
    // One read of blocks [block, block + count) of an extent starting at base.
    auto emit = [&](uint64_t base, uint64_t block, uint64_t count) {
        Read r;
        uint64_t offset = 0, end = 0, bytes = 0;
        if (__builtin_mul_overflow(block, spb, &offset) || __builtin_add_overflow(base, offset, &r.sector)
            || __builtin_mul_overflow(count, spb, &r.sectors) || __builtin_add_overflow(r.sector, r.sectors, &end))
            return Step::Failed;
        if (!read(r))
            return Step::Failed;
        // A byte total too large for 64 bits exceeds any fileSize, so overflow here means covered,
        // not failed.
        if (__builtin_mul_overflow(r.sectors, uint64_t(bytesPerSector), &bytes)
            || __builtin_add_overflow(covered, bytes, &covered))
            return Step::Covered;
        return covered >= file.fileSize ? Step::Covered : Step::More;
    };
    const size_t count = file.extents.size();
    for (size_t i = 0; i < count; ++i) {
        auto [start, blockCount] = file.extents[i];
        const uint64_t n = count == 1 ? blocksFor(file.fileSize, blockBytes) : blockCount;
        uint64_t base = 0;
        if (__builtin_mul_overflow(uint64_t(start), spb, &base)
            || __builtin_add_overflow(base, file.firstSector, &base))
            return false;
        const bool last = i + 1 == count;
        uint64_t groups = n / 8;
        uint64_t singles = 0;
        // As the last extent, 19 blocks give two reads of 8 and three of 1, and 16 blocks give one
        // read of 8 and eight of 1. Ahead of the last extent, 19 blocks are read as 8, 8 and 3.
        if (last) {
            singles = n % 8;
            if (singles == 0 && groups > 0) {
                --groups;
                singles = 8;
            }
        }
        uint64_t block = 0;
        // Both ends leave at once, but only a covered size answers true.
        for (uint64_t g = 0; g < groups; ++g, block += 8)
            if (Step s = emit(base, block, 8); s != Step::More)
                return s == Step::Covered;
        if (!last && n % 8 != 0) {
            if (Step s = emit(base, block, n % 8); s != Step::More)
                return s == Step::Covered;
        }
        for (uint64_t k = 0; k < singles; ++k, ++block)
            if (Step s = emit(base, block, 1); s != Step::More)
                return s == Step::Covered;
    }
    return true;
}

std::vector<ExtentReadPattern::Read> ExtentReadPattern::reads(const File& file, uint32_t bytesPerSector)
{
    // If forEach ends early on a position that does not fit, the list holds the reads before it.
    std::vector<Read> out;
    forEach(file, bytesPerSector, [&out](const Read& r) {
        out.push_back(r);
        return true;
    });
    return out;
}
