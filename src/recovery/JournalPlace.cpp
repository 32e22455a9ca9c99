/*
 * Finds the journal's byte range within the volume and stores it in the Volume for the journal
 * searches. The volume's block count comes first, because it bounds the info block before that is
 * read and then, in bytes, the offset and size found in it. Both results are zeroed at the start
 * and set only at the end, so an early return leaves no journal.
 */
#include "JournalPlace.h"

#include "ByteReaders.h"
#include "DeviceReads.h"
#include "SystemLog.h"
#include "Volume.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kJournalOffsetAt = 36;
constexpr size_t kJournalSizeAt = 44;

} // namespace

uint64_t JournalPlace::volumeBlocks(const Volume& v)
{
    if (v.blockSize <= 0)
        return 0;
    const uint64_t blocks = v.vib.totalBlocks;
    if (v.sizeInSect == 0)
        return blocks;
    // Sizes here are in sectors, blockSize included. With 1000 sectors on the device, the volume
    // at 200 and 8-sector blocks, 800 / 8 = 100 blocks fit, so a header count of 120 gives 100.
    const uint64_t onDevice = v.sizeInSect > v.HPlusVolStart ? v.sizeInSect - v.HPlusVolStart : 0;
    return std::min(blocks, onDevice / uint64_t(v.blockSize));
}

void JournalPlace::getJournalSizeAndStart(Volume& v)
{
    v.journalStart = 0;
    v.journalSize = 0;
    if (!(v.vib.attributes & kHFSVolumeJournaledBit)) {
        SystemLog::log("The volume has no journal: the deleted-file scan has nothing to search");
        return;
    }
    const uint64_t blocks = volumeBlocks(v);
    const uint32_t infoBlock = v.vib.journalInfoBlock;
    if (!DeviceReads::isValidSectorSize(v.u32BytesInSector) || infoBlock == 0 || infoBlock >= blocks) {
        SystemLog::log("The journal info block lies outside the volume: the journal is not searched");
        return;
    }
    std::vector<uint8_t> sector(v.u32BytesInSector, 0);
    if (!v.readSector(v.HPlusVolStart + uint64_t(v.blockSize) * infoBlock, 1, sector)) {
        SystemLog::log("The journal info block could not be read: the journal is not searched");
        return;
    }
    const uint64_t offset = readBE64(sector.data() + kJournalOffsetAt);
    uint64_t size = readBE64(sector.data() + kJournalSizeAt);
    const uint64_t volumeBytes = blocks * uint64_t(v.blockSize) * v.u32BytesInSector;
    if (offset >= volumeBytes) {
        SystemLog::log("The journal starts outside the volume: it is not searched");
        return;
    }
    // Compared by subtraction, since offset + size could wrap; offset is already below
    // volumeBytes.
    if (size > volumeBytes - offset) {
        SystemLog::log("The journal runs past the end of the volume: only the part inside it is searched");
        size = volumeBytes - offset;
    }
    v.journalStart = offset;
    v.journalSize = size;
}
