/*
 * Walks the disk in runs of sectors and turns header signatures into verified volume placements.
 * run sets the sector size and totals the other methods use, then hands each sector to
 * examineSector, which passes candidates to examineHeader; that computes the possible starts and
 * calls verifyPlacement for each. btreeForVIBCreateDate and headersHandled_ together keep a
 * volume's second header from being verified again. Results travel to the controller's lists
 * inside callbacks given to VolumeScanProgress.
 */
#include "LostVolumeSearch.h"

#include "BTreeTableClassUInt32.h"
#include "ByteReaders.h"
#include "ControllerServices.h"
#include "DMedia.h"
#include "DeviceReadSession.h"
#include "Format.h"
#include "FoundVolumeVerifier.h"
#include "VolumeScanProgress.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kHeaderOffset = 1024; // of the primary header from the volume's start,
                                         // of the alternate from its end
const Value yes = Value::boolean(true);

// On-disk integers are big-endian, so the signature is read that way before any conversion of the
// header.
bool hasHeaderSignature(std::span<const uint8_t> at)
{
    uint16_t signature = readBE16(at.data());
    return signature == kHFSPlusSigWord || signature == kHFSXSigWord;
}

} // namespace

void LostVolumeSearch::run(const ArrayRef& arguments)
{
    // The search and its verifications read the disk through one descriptor.
    DeviceReadSession session(m_.cPath);
    ArrayRef records = arguments ? arguments->objectAtIndex(0).array() : nullptr;
    rows_ = arguments ? arguments->objectAtIndex(1).array() : nullptr;
    m_.volFoundAtSectorArray.clear();
    m_.btreeForVIBCreateDate = std::make_shared<BTreeTableClassUInt32>();
    headersHandled_.clear();
    if (!m_.volumeScanArray)
        m_.volumeScanArray = Array::make();
    bytesInSector_ = m_.u32BytesInSector;
    // Without a valid sector size the total is 0, so there are no runs and the helpers that divide
    // by bytesInSector_ are not reached from the loop.
    totalSectors_ = DeviceReads::isValidSectorSize(bytesInSector_) ? m_.sizeInSect : 0;
    // The last run takes the sectors after the last whole one: a volume that ends with the
    // disk keeps its alternate header there.
    runs_ = (totalSectors_ + kSectorsPerRun - 1) / kSectorsPerRun;

    VolumeScanProgress::send({{"BarMaxValue", Value::unsignedInteger(runs_)}});
    VolumeScanProgress::send({{"BarDoubleValue", Value::integer(0)}});
    VolumeScanProgress::send({{"TimeRemaining", ""}});
    ControllerServices::perform([](ControllerServices& c) { c.setUpTimerForDMedia(); }, false);

    estimate_.restart(runs_);
    runsDone_ = 0;
    std::vector<uint8_t> buffer(kSectorsPerRun * bytesInSector_);
    for (run_ = 1; run_ <= runs_ && !m_.abortVolumeScan; ++run_) {
        ++runsDone_;
        offerProgress();
        // run_ counts from 1. On a disk of 130 sectors there are 3 runs, and the third starts at
        // sector 126 and takes the remaining 4.
        uint64_t first = (run_ - 1) * kSectorsPerRun;
        uint64_t count = std::min(kSectorsPerRun, totalSectors_ - first);
        m_.readSector(first, int(count), buffer);
        for (uint64_t i = 0; i < count && !m_.abortVolumeScan; ++i)
            examineSector(first + i, std::span<const uint8_t>(buffer).subspan(i * bytesInSector_, bytesInSector_));
    }

    // A record still waiting for the tick would reach the controller after "Scan Complete".
    m_.progressHandOver().reset();
    // The callback gets its own copy of the list, so it does not depend on volumeScanArray keeping
    // its contents.
    std::vector<Value> found = m_.volumeScanArray->items();
    VolumeScanProgress::send(Dict::make({{"Scan Complete", yes}}), [records, found] {
        if (records)
            for (const Value& record : found)
                records->addObject(record);
    });
    ControllerServices::perform([](ControllerServices& c) { c.invalidateTimer(); }, true);
}

void LostVolumeSearch::offerProgress()
{
    // While the tick has not passed the last one on, this one is dropped, not queued.
    m_.progressHandOver().offer([this](Dict& d) {
        d.setObject(Value::unsignedInteger(run_), "BarDoubleValue");
        d.setObject(estimate_.text(runsDone_), "TimeRemaining");
    });
}

uint64_t LostVolumeSearch::primaryHeaderLead() const
{
    // 2 sectors at 512 bytes, 1 at 1024, and 0 from 2048 on, where the header shares the volume's
    // first sector.
    return kHeaderOffset / bytesInSector_;
}

uint64_t LostVolumeSearch::alternateHeaderTail() const
{
    // Rounded up, because a header that lies inside the last sector is still 1 sector from the
    // volume's end: 4096-byte sectors give 5119 / 4096 = 1, 512-byte ones 2.
    return (kHeaderOffset + bytesInSector_ - 1) / bytesInSector_;
}

void LostVolumeSearch::examineSector(uint64_t sector, std::span<const uint8_t> bytes)
{
    size_t primaryAt = kHeaderOffset % bytesInSector_;
    // The outer remainder turns a full sector size into 0. At 512 bytes both offsets are 0; at
    // 2048 both are 1024; at 4096 they are 1024 and 3072. Equal offsets mean one look at the
    // sector, with the header tried in both roles.
    size_t alternateAt = (bytesInSector_ - primaryAt) % bytesInSector_;
    size_t headerBytes = sizeof(VolumeInformationBlock);
    if (hasHeaderSignature(bytes.subspan(primaryAt)))
        examineHeader(sector, bytes.subspan(primaryAt, headerBytes), true, alternateAt == primaryAt);
    if (alternateAt != primaryAt && hasHeaderSignature(bytes.subspan(alternateAt)))
        examineHeader(sector, bytes.subspan(alternateAt, headerBytes), false, true);
}

void LostVolumeSearch::examineHeader(uint64_t sector, std::span<const uint8_t> bytes, bool asPrimary,
    bool asAlternate)
{
    VolumeInformationBlock header;
    std::memcpy(&header, bytes.data(), sizeof header);
    DMedia::convertVIB(header);
    if (!m_.verifyVIB(header))
        return;
    // A creation date met before is the other header of a volume handled, unless this
    // header lies elsewhere: then it belongs to a copy of that volume.
    if (m_.btreeForVIBCreateDate->retrieveKeyField(header.createDate)) {
        // Only a sector noted by noteHeaders is passed by; a known date at another sector goes on
        // to be placed.
        if (headersHandled_.count({header.createDate, sector}))
            return;
    } else {
        m_.btreeForVIBCreateDate->insert(ItemTypeUInt32(header.createDate));
    }
    uint64_t volumeSectors = uint64_t(header.totalBlocks) * (header.blockSize / bytesInSector_);
    uint64_t primaryLead = primaryHeaderLead();
    uint64_t alternateTail = alternateHeaderTail();

    // The volume's size is compared first so that the subtraction on the right cannot wrap below
    // zero. The last test then keeps the volume's end within the disk.
    if (asPrimary && sector >= primaryLead && volumeSectors <= totalSectors_
        && sector - primaryLead <= totalSectors_ - volumeSectors) {
        uint64_t start = sector - primaryLead;
        // Noted before the verification and whatever it finds, so this volume's other header is
        // not taken up again later in the scan.
        noteHeaders(header.createDate, start, volumeSectors);
        verifyPlacement(start, 0, header);
    }
    // The stop flag is tested again because the request may have come during the verification
    // above. The last test keeps the start from falling before sector 0.
    if (asAlternate && !m_.abortVolumeScan && volumeSectors >= alternateTail
        && sector >= volumeSectors - alternateTail) {
        // With 512-byte sectors and a volume of 1000 sectors, a header at sector 5000 gives start
        // 5000 - 998 = 4002 here, and 4998 when taken as the primary.
        uint64_t start = sector - (volumeSectors - alternateTail);
        noteHeaders(header.createDate, start, volumeSectors);
        verifyPlacement(start, sector, header);
    }
}

void LostVolumeSearch::noteHeaders(uint32_t createDate, uint64_t start, uint64_t volumeSectors)
{
    // For start 4998 and 1000 sectors of 512 bytes the pair is 5000 and 5996.
    headersHandled_.insert({createDate, start + primaryHeaderLead()});
    if (volumeSectors >= alternateHeaderTail())
        headersHandled_.insert({createDate, start + volumeSectors - alternateHeaderTail()});
}

void LostVolumeSearch::verifyPlacement(uint64_t start, uint64_t alternateSector, const VolumeInformationBlock& header)
{
    ArrayRef pair = Array::make();
    VolumeScanProgress::send({{"Start Animation", yes}, {"Progress Status", yes}});
    // Taken before the verification, which can append a record, so that a record added for a start
    // already listed can be told apart and removed below.
    size_t recordsBefore = m_.volumeScanArray->count();
    m_.verifyVolumeAndGetData(header, start, pair, alternateSector);
    VolumeScanProgress::send({{"Stop Animation", yes}});
    // The estimate begins again with the runs still to come, and runsDone_ must return to 0 with
    // it, since offerProgress measures against the same estimate.
    estimate_.restart(runs_ - run_);
    runsDone_ = 0;

    // An invalid start is not put in volFoundAtSectorArray, so another header leading to the same
    // start can still list it.
    if (FoundVolumeVerifier::status(pair) == "Invalid")
        return;
    auto& listed = m_.volFoundAtSectorArray;
    if (std::find(listed.begin(), listed.end(), start) != listed.end()) {
        if (m_.volumeScanArray->count() > recordsBefore)
            m_.volumeScanArray->removeObjectAtIndex(m_.volumeScanArray->count() - 1);
        return;
    }
    listed.push_back(start);
    DictRef row = Dict::make({{"Found Column", format("Volume Found @ Sector: %@", Value::unsignedInteger(start))},
        {"Validity Column", std::make_shared<Array>(*pair)}});
    // A local reference lets the callback hold the list itself instead of this object.
    ArrayRef rows = rows_;
    VolumeScanProgress::send(Dict::make({{"Volumes Found", yes}}), [rows, row] {
        if (rows)
            rows->addObject(row);
    });
}
