/*
 * Clears or sets the in-use flags of forty units from an HFS+ allocation bitmap or a FAT. The
 * bitmap side finds the block of the allocation file that holds a bit, keeps it in memory and only
 * ever clears flags, which is why the caller presets them. The FAT side builds its table on first
 * use and then asks it for each cluster. Cached data is not keyed by volume, so one object serves
 * one volume.
 */
#include "FreeSpaceMaps.h"

#include "DeviceReadSession.h"
#include "FatFileSystemRecovery.h"
#include "Format.h"
#include "LogText.h"
#include "SystemLog.h"
#include "Volume.h"

#include <algorithm>

namespace {

constexpr uint64_t kWindow = 40;

// Bits of the bitmap in one allocation block.
uint64_t bitsPerBlock(const Volume& v)
{
    // blockSize counts sectors: 8 sectors of 512 bytes give 32768 bits. Callers must test for 0
    // before dividing by the result.
    return v.blockSize > 0 ? uint64_t(v.blockSize) * v.u32BytesInSector * 8 : 0;
}

std::optional<uint64_t> allocationBlockOf(const Volume& v, uint64_t q)
{
    // With extents of 2 blocks from 100 and 3 blocks from 500, q = 3 passes the first, becomes 1
    // and gives block 501.
    for (const Extent& e : v.allocationExt) {
        if (q < e.blockCount)
            return uint64_t(e.startBlock) + q;
        q -= e.blockCount;
    }
    return std::nullopt;
}

} // namespace

std::optional<uint32_t> FreeSpaceMaps::getAllocationBlockForBlock(const Volume& volume, uint32_t block,
    uint32_t& returnedBitIndex)
{
    const uint64_t bits = bitsPerBlock(volume);
    if (bits == 0)
        return std::nullopt;
    std::optional<uint64_t> found = allocationBlockOf(volume, block / bits);
    if (!found || *found > UINT32_MAX)
        return std::nullopt;
    // With 32768 bits to a block, block 70000 is bit 4464 of bitmap block 2. On nullopt the index
    // is left as it was.
    returnedBitIndex = uint32_t(block % bits);
    return uint32_t(*found);
}

bool FreeSpaceMaps::loadBitmapBlock(const Volume& v, uint64_t q)
{
    if (bitmapBlock_ == q)
        return true;
    const std::optional<uint64_t> found = allocationBlockOf(v, q);
    if (!found)
        return false;
    bitmap_.assign(size_t(v.blockSize) * v.u32BytesInSector, 0);
    DeviceReadSession session(v.cPath); // joins the carving loop's
    bitmapRead_ = v.readSector(v.HPlusVolStart + *found * uint64_t(v.blockSize), v.blockSize, bitmap_);
    // Set after a failed read too, so the same block is not read again for the next window;
    // bitmapRead_ tells the two cases apart.
    bitmapBlock_ = q;
    return true;
}

void FreeSpaceMaps::get40BlocksUsedStatusFromBlock(const Volume& volume, uint32_t block, std::span<uint8_t, 40> flags)
{
    const uint64_t bits = bitsPerBlock(volume);
    if (bits == 0)
        return;
    uint64_t end = uint64_t(block) + kWindow;
    if (volume.totalBlocks != 0)
        end = std::min(end, volume.totalBlocks);
    // The window a bitmap block at a time: the part in block q, then the rest in q + 1.
    for (uint64_t b = block; b < end;) {
        const uint64_t r = b % bits;
        // Stops at the end of the bitmap block: from block 32750 with 32768 bits, the first pass
        // takes 18 flags and the second 22.
        const uint64_t n = std::min(end - b, bits - r);
        if (!loadBitmapBlock(volume, b / bits))
            return; // past the bitmap's extents, and so is the rest
        uint8_t* f = flags.data() + (b - block);
        if (!bitmapRead_) {
            logFailureOnce(volume, "allocation bitmap");
            std::fill_n(f, n, 0);
        } else {
            for (uint64_t k = 0; k < n; ++k)
                if ((bitmap_[(r + k) / 8] & (0x80 >> ((r + k) % 8))) == 0)
                    f[k] = 0;
        }
        b += n;
    }
}

void FreeSpaceMaps::get40BlocksUsedStatusOfFATFromBlock(Volume& volume, uint32_t cluster, std::span<uint8_t, 40> flags)
{
    if (!fat_ && !fatGeometryMissing_) {
        if (!volume.fatGeometry)
            FatFileSystemRecovery(volume).checkFATFileSystemHealthy();
        if (volume.fatGeometry)
            fat_ = std::make_unique<FatTable>(volume, volume.HPlusVolStart, *volume.fatGeometry);
        else
            fatGeometryMissing_ = true;
    }
    for (uint64_t i = 0; i < kWindow; ++i) {
        // Widened to 64 bits so that a first cluster near the top of the 32-bit range does not
        // wrap round to low clusters.
        const uint64_t c = uint64_t(cluster) + i;
        if (fatGeometryMissing_) {
            logFailureOnce(volume, "boot sector");
            flags[i] = 0;
            continue;
        }
        if (!fat_->geometry().isCluster(c))
            continue;
        std::optional<uint32_t> entry = fat_->entry(uint32_t(c));
        if (!entry)
            logFailureOnce(volume, "FAT");
        // Any non-zero entry counts as in use, including end marks and the bad-cluster mark.
        flags[i] = entry && *entry != 0 ? 1 : 0;
    }
}

void FreeSpaceMaps::logFailureOnce(const Volume& volume, const char* what)
{
    // One flag covers the bitmap, the boot sector and the FAT, so the first failure of any kind
    // silences the rest.
    if (failureLogged_)
        return;
    failureLogged_ = true;
    SystemLog::log(format("The %@ of %@ could not be read; the units it maps are searched as free", what,
        LogText::escaped(volume.path)));
}
