#pragma once

#include "BlockArea.h"
#include "BlockAreaReader.h"
#include "CatalogueFind.h"
#include "DoneSectorSet.h"

#include <cstdint>
#include <map>

class Sig;
class Volume;

// What the catalogue validators of one search share: the Volume they read (its sector size,
// its scan read and its stop request, stopTreeThread), the block area that bounds every
// read and length, and the count of hits refused because their code's validator is not
// built yet. Positions are volume-relative sectors or byte offsets from a found file's first
// byte, all in 64 bits. Made by the carving loop; scan thread only.
class CatalogueValidation {
public:
    // The forward searches for an end mark read this many sectors at a time and advance by
    // one less.
    static constexpr uint32_t kSearchWindowSectors = 64;

    // area: the Volume's block area (BlockArea::ofBlocks), or the whole disk for a whole-disk
    // search. The Volume must outlive this.
    CatalogueValidation(Volume& volume, const BlockArea& area);

    Volume& volume() { return volume_; }
    const BlockArea& area() const { return area_; }
    uint32_t bytesPerSector() const;
    bool stopRequested() const;

    // A reader of the file at volume-relative sector atBlock.
    BlockAreaReader reader(uint64_t atBlock, uint32_t windowSectors) const;

    // The Sig's maximum size in bytes: userSize MB when it is set, else defaultSize MB, else 0
    // (1 MB = 1,048,576 bytes; at most UINT64_MAX).
    static uint64_t maximumSize(const Sig& sig);
    // The length of a file whose end was not found: the maximum size, or, when that would
    // reach the area's last sector or past it, the sectors from atBlock up to the last one.
    uint64_t fallbackLength(const Sig& sig, uint64_t atBlock) const;

    // What a find leaves in the Volume for the hit handling: an RTF text's graphics (and
    // their count in sig's skipSize, with lookForRtfAttachments), a file's own name and path.
    void keep(const CatalogueFind& find, Sig& sig);
    // The device sectors at which a frame of an MPEG audio file already measured begins
    // (the Volume's mp3DoneArray).
    bool isMp3Done(uint64_t deviceSector);
    void addMp3Done(uint64_t deviceSector);
    // The device sectors at which a pack of an MPEG program stream already measured begins on a
    // sector boundary (the Volume's mpgDoneArray).
    bool isMpgDone(uint64_t deviceSector);
    void addMpgDone(uint64_t deviceSector);

    // Refused hits of codes whose validator is not built yet, by code.
    void countNotBuiltYet(uint32_t typeOfFile) { ++notBuiltYet_[typeOfFile]; }
    const std::map<uint32_t, uint64_t>& notBuiltYet() const { return notBuiltYet_; }

private:
    Volume& volume_;
    BlockArea area_;
    std::map<uint32_t, uint64_t> notBuiltYet_;
    DoneSectorSet mp3Done_;
    DoneSectorSet mpgDone_;
};
