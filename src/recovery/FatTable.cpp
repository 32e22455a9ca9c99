/*
 * Looks up FAT entries through a cached window of sectors and follows cluster chains with them. A
 * lookup first tries the window and loads a new one, starting at the sector of the wanted entry,
 * only when the entry is not wholly inside. The window's bounds are recorded even when its read
 * fails, so repeated lookups there fail without touching the device again.
 */
#include "FatTable.h"

#include "DMedia.h"
#include "DeviceReadSession.h"

#include <algorithm>
#include <unordered_set>

FatTable::FatTable(const DMedia& device, uint64_t volumeStart, const FatGeometry& geometry, uint32_t windowBytes)
    : device_(device), fatStart_(volumeStart + geometry.reservedSectors), geometry_(geometry),
      windowSectors_(std::max<uint32_t>(2, windowBytes / std::max<uint32_t>(geometry.bytesPerSector, 1)))
{
}

std::optional<uint32_t> FatTable::entry(uint32_t cluster)
{
    if (!geometry_.isCluster(cluster))
        return std::nullopt;
    const uint64_t at = geometry_.entryOffset(cluster);
    const uint64_t end = at + FatGeometry::entryBytes(geometry_.type);
    // Both ends must lie inside. On FAT12 with a window of bytes 0 to 8191, cluster 5461 takes
    // bytes 8191 and 8192, so a new window is loaded from the sector holding byte 8191.
    const bool inWindow = at >= windowStart_ && end <= windowEnd_;
    if (inWindow && !windowRead_)
        return std::nullopt;
    if (!inWindow && !load(at))
        return std::nullopt;
    return geometry_.entryValue(window_.data() + (at - windowStart_), cluster);
}

bool FatTable::load(uint64_t byteOffset)
{
    const uint32_t bps = geometry_.bytesPerSector;
    const uint64_t sector = byteOffset / bps;
    // The geometry's cluster count keeps every entry inside the FAT, so the window never
    // has to reach past it.
    const uint64_t count = std::min<uint64_t>(windowSectors_, geometry_.fatSectors - sector);
    window_.assign(count * bps, 0);
    ++reads_;
    DeviceReadSession session(device_.cPath); // joins the scan's or the carving loop's
    windowRead_ = device_.readSector(fatStart_ + sector, int(count), window_);
    windowStart_ = sector * bps;
    windowEnd_ = windowStart_ + window_.size();
    return windowRead_;
}

std::optional<FatTable::Chain> FatTable::chain(uint32_t first, uint64_t limit, bool stopAtLoop)
{
    Chain out;
    out.endValue = geometry_.endValue();
    if (!geometry_.isCluster(first)) {
        out.endValue = 0x0FFFFFFF;
        return out;
    }
    std::unordered_set<uint32_t> held;
    if (stopAtLoop)
        held.insert(first);
    uint32_t current = first;
    // The limit is tested before the next entry is read, so a chain cut off by it keeps the
    // geometry's end value. Without stopAtLoop, the limit is what ends a circular chain.
    while (out.clusters.size() < limit) {
        if (device_.stopRequested()) {
            out.endValue = 0x0FFFFFFF;
            break;
        }
        std::optional<uint32_t> next = entry(current);
        if (!next)
            return std::nullopt;
        // End marks are no clusters either, so they must be caught before the next test or the
        // value met would be lost.
        if (*next >= geometry_.firstEndMark()) {
            out.endValue = *next;
            break;
        }
        if (!geometry_.isCluster(*next) || (stopAtLoop && !held.insert(*next).second))
            break;
        out.clusters.push_back(*next);
        current = *next;
    }
    return out;
}
