#pragma once

#include "Array.h"
#include "Dict.h"

#include <cstdint>
#include <span>
#include <string>

// What the first sectors of a volume's or disk's device say, for the drive list: the
// registry's content hint of a mounted volume is not trusted alone. Each check takes a
// drive or volume record and reads its "Path" in units of its "Preferred Block Size";
// a record whose sector size no read accepts counts as unreadable. Nothing is shown or
// logged. Any thread, inside the drive-list rebuild (the controller's silent read is).
class VolumeFileSystemChecks {
public:
    // The HFS header answer: "HFSVolumeStart" (unsigned 64-bit; the embedded volume's first
    // sector when an HFS wrapper holds it, else 0), "Content" ("Apple_HFS" for "H+",
    // "Apple_HFSX" for "HX", else "-"), "journaled" ("Yes" or "No" from the journaled bit of
    // the attributes) and "supportFileSystemRecovery" (1 when journaled, else 0). The
    // journaled keys come from the bytes where the attributes would stand even when the
    // signature is unknown. nullptr when the device cannot be read.
    static DictRef checkForJournal(const DictRef& volume);
    // "FAT" at byte 54 (FAT12, FAT16) or 82 (FAT32) of the first sector; false when unreadable.
    static bool isVolumeFAT(const DictRef& volume);
    // "FAT12", "FAT16" or "FAT32" from the record's own first sector, "-" when it gives
    // no usable geometry or cannot be read.
    static std::string fatFileSystemDetermination(const DictRef& record);
    // A disk formatted as FAT on the whole disk, without a partition map: when a drive's
    // first sector is a FAT boot sector whose first (or second) FAT begins with its media
    // descriptor, the drive's child volume on the same "Path" gets "Content" the FAT type,
    // "journaled" "-", "HFSVolumeStart" 0 and "supportFileSystemRecovery" 1. volumes is not read.
    static void checkForFATPartitionByWindows(const Array& drives, const Array& volumes);

    // The controller's silent read (appController's readSaveSector; the plain silent device
    // read when there is no controller).
    static bool readSaveSector(uint64_t sector, uint32_t count, uint32_t bytesPerSector, std::span<uint8_t> buffer,
        const std::string& volumePath);
};
