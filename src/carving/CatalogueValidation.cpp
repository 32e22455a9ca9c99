/*
 * Gives the validators their shared view of one search: readers bounded by the block area, the
 * stop request, records of MPEG sectors already measured, and size limits in bytes. In the other
 * direction, keep copies what a find learned into the Volume and the Sig.
 */
#include "CatalogueValidation.h"

#include "Array.h"
#include "Dict.h"
#include "Sig.h"
#include "Volume.h"

namespace {

constexpr uint64_t kMegabyte = 1048576;

uint64_t megabytes(uint64_t count)
{
    // Saturates rather than wraps, so a huge count stays a huge limit.
    return count <= UINT64_MAX / kMegabyte ? count * kMegabyte : UINT64_MAX;
}

} // namespace

CatalogueValidation::CatalogueValidation(Volume& volume, const BlockArea& area) : volume_(volume), area_(area)
{
}

uint32_t CatalogueValidation::bytesPerSector() const
{
    return volume_.u32BytesInSector;
}

bool CatalogueValidation::stopRequested() const
{
    return volume_.stopTreeThread.load();
}

BlockAreaReader CatalogueValidation::reader(uint64_t atBlock, uint32_t windowSectors) const
{
    return BlockAreaReader(volume_, area_, atBlock, windowSectors);
}

bool CatalogueValidation::isMp3Done(uint64_t deviceSector)
{
    return mp3Done_.contains(volume_.mp3DoneArray, deviceSector);
}

void CatalogueValidation::addMp3Done(uint64_t deviceSector)
{
    mp3Done_.add(volume_.mp3DoneArray, deviceSector);
}

uint64_t CatalogueValidation::maximumSize(const Sig& sig)
{
    if (sig.userSize() != 0)
        return megabytes(sig.userSize());
    return megabytes(sig.defaultSize());
}

uint64_t CatalogueValidation::fallbackLength(const Sig& sig, uint64_t atBlock) const
{
    uint64_t length = maximumSize(sig);
    uint32_t sector = bytesPerSector();
    if (sector == 0)
        return 0;
    uint64_t left = area_.sectorsFrom(atBlock);
    // With 512-byte sectors, 1 MB is 2048 sectors: 2049 sectors left return the full megabyte,
    // while 2048 left fall through to 2047 * 512 = 1,048,064 bytes.
    if (length / sector < left)
        return length;
    // Also keeps left - 1 from wrapping when no sector is left.
    if (left <= 1)
        return 0;
    return left - 1 <= UINT64_MAX / sector ? (left - 1) * sector : UINT64_MAX;
}

bool CatalogueValidation::isMpgDone(uint64_t deviceSector)
{
    return mpgDone_.contains(volume_.mpgDoneArray, deviceSector);
}

void CatalogueValidation::addMpgDone(uint64_t deviceSector)
{
    mpgDone_.add(volume_.mpgDoneArray, deviceSector);
}

void CatalogueValidation::keep(const CatalogueFind& find, Sig& sig)
{
    if (find.rtfText) {
        // Absent graphics leave the Volume's array alone, while an empty list replaces it with an
        // empty array.
        if (find.graphics) {
            ArrayRef graphics = Array::make();
            for (const RtfGraphic& g : *find.graphics)
                graphics->addObject(Dict::make({{"RTF Graphics Object Filename", g.filename},
                    {"RTF Graphics Object Width", Value::integer(g.width)},
                    {"RTF Graphics Object Height", Value::integer(g.height)}}));
            volume_.setRtfdArray(graphics);
        }
        if (volume_.rtfdArray && volume_.rtfdArray->count() != 0) {
            sig.setSkipSize(volume_.rtfdArray->count());
            volume_.setLookForRtfAttachments(true);
        }
    }
    // A find without a name writes neither field, so a path is kept only together with a name.
    if (!find.name.empty()) {
        volume_.setFoundName(find.name);
        volume_.setFoundParentPath(find.parentPath);
    }
}
