/*
 * Turns the geometry of a volume or medium into a sector range, capping sizes that would overflow
 * 64 bits.
 */
#include "BlockArea.h"

#include "Volume.h"

namespace {

// Device sector numbers never wrap inside the area.
BlockArea within(uint64_t firstSector, uint64_t sectors)
{
    return {firstSector, sectors <= UINT64_MAX - firstSector ? sectors : UINT64_MAX - firstSector};
}

} // namespace

BlockArea BlockArea::ofBlocks(const Volume& volume)
{
    if (volume.blockSize < 1)
        return {volume.HPlusVolStart, 0};
    uint64_t perBlock = static_cast<uint64_t>(volume.blockSize);
    uint64_t blocks = volume.totalBlocks;
    // A product too large becomes UINT64_MAX, which within then cuts to what fits above the first
    // sector.
    return within(volume.HPlusVolStart, blocks <= UINT64_MAX / perBlock ? blocks * perBlock : UINT64_MAX);
}

BlockArea BlockArea::ofMedium(const DMedia& media)
{
    return within(media.HPlusVolStart, media.sizeInSect);
}
