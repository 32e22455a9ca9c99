#pragma once

#include "Array.h"
#include "RemainingTimeEstimate.h"
#include "VolumeInformationBlock.h"

#include <cstdint>
#include <set>
#include <span>
#include <utility>

class DMedia;

// The search of a whole disk for lost HFS+ volumes: the disk is read from its first sector
// in runs of 63 sectors, the last run taking what is left; every sector that holds an HFS+
// or HFSX header signature where a primary or an alternate volume header would lie is a
// candidate, placed as the primary header (1024 bytes after the volume's start) and as the
// alternate (1024 bytes before its end) wherever that placement fits on the disk, and each
// placement is verified and rated (FoundVolumeVerifier). Runs on the search's own thread,
// which reads the disk through one DeviceReadSession for the whole search; the controller
// sees progress through updateVolumeScanProgress and the one-second tick.
//
// Where the two headers lie in a sector depends on the sector size: both at byte
// 1024 mod size up to 2048-byte sectors; from 4096 on the primary lies at byte 1024 of the
// volume's first sector and the alternate at size − 1024 of its last, so there the byte a
// header was found at tells which of the two it is.
class LostVolumeSearch {
public:
    static constexpr uint64_t kSectorsPerRun = 63;

    explicit LostVolumeSearch(DMedia& media) : m_(media) {}

    // volumeSearchArguments: [found-volume record list, found-volume row list]. Rows are
    // appended as volumes are found, records when the search ends; both lists are changed
    // on the main thread only.
    void run(const ArrayRef& volumeSearchArguments);

private:
    void examineSector(uint64_t sector, std::span<const uint8_t> bytes);
    void examineHeader(uint64_t sector, std::span<const uint8_t> header, bool asPrimary, bool asAlternate);
    void verifyPlacement(uint64_t start, uint64_t alternateSector, const VolumeInformationBlock& header);
    // The headers of a placement about to be verified, so that the other one is passed by.
    void noteHeaders(uint32_t createDate, uint64_t start, uint64_t volumeSectors);
    void offerProgress();
    // Sectors from the volume's start to the primary header's sector, and from the
    // alternate header's sector to the volume's end.
    uint64_t primaryHeaderLead() const;
    uint64_t alternateHeaderTail() const;

    DMedia& m_;
    ArrayRef rows_;
    uint32_t bytesInSector_ = 0;
    uint64_t totalSectors_ = 0;
    uint64_t runs_ = 0;
    uint64_t run_ = 0;
    uint64_t runsDone_ = 0;
    RemainingTimeEstimate estimate_;
    // (creation date, sector) of both headers of each volume placement verified.
    std::set<std::pair<uint32_t, uint64_t>> headersHandled_;
};
