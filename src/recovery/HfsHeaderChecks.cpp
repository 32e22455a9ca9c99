/*
 * Reads headers one sector at a time into sector_, copies the structures out of it and converts
 * them to host order. The take methods for mdb and vib work on whatever readSector left there, so
 * a read has to come first. initializeVIB tries the possible positions in turn and gives a
 * verdict, while fillVIB counts from device sector 0 and gives none. The tree check and the extent
 * lists work from the header held in the Volume, so one of those two must run before them.
 */
#include "HfsHeaderChecks.h"

#include "ForkExtents.h"
#include "HfsVolumeGeometry.h"
#include "HfsWrapperGeometry.h"
#include "ScanProgress.h"
#include "Volume.h"

#include <algorithm>
#include <cstring>

namespace {

// Distance of the primary header from the volume's start and of the alternate from its end. Split
// by sector size it gives sector 2, byte 0 for 512-byte sectors, but sector 0, byte 1024 for
// 4096-byte ones.
constexpr uint32_t kHeaderByte = 1024;

bool isHfsPlusSignature(uint16_t signature)
{
    return signature == kHFSPlusSigWord || signature == kHFSXSigWord;
}

// Up to sizeof(T) bytes from byte on, the rest zero.
template <class T>
void copyFrom(const std::vector<uint8_t>& sector, uint32_t byte, T& into)
{
    // Zeroed first, so a source that is too short leaves zero fields instead of those of an
    // earlier header.
    into = T{};
    // Also keeps the subtraction in the copy length from wrapping below zero.
    if (byte < sector.size())
        std::memcpy(&into, sector.data() + byte, std::min(sizeof(T), sector.size() - byte));
}

} // namespace

bool HfsHeaderChecks::readSector(uint64_t sector)
{
    sector_.assign(v_.u32BytesInSector, 0);
    if (v_.readSector(sector, 1, sector_))
        return true;
    // Callers here go on after a failed read, so whatever it left is cleared: zeros match no
    // signature.
    std::fill(sector_.begin(), sector_.end(), 0);
    return false;
}

void HfsHeaderChecks::takeMDB(uint32_t byte)
{
    copyFrom(sector_, byte, v_.mdb);
    Volume::convertMDB(v_.mdb);
}

void HfsHeaderChecks::takeVIB(uint32_t byte)
{
    copyFrom(sector_, byte, v_.vib);
    Volume::convertVIB(v_.vib);
}

bool HfsHeaderChecks::alternatePosition(uint64_t start, uint64_t sectors, uint64_t& sector, uint32_t& byte) const
{
    const uint64_t bps = v_.u32BytesInSector;
    // The upper limit is compared in sectors because the product in bytes could itself overflow. A
    // region shorter than 1024 bytes has no such position. The sector size must not be 0, which
    // initializeVIB rules out before any call.
    if (sectors > (UINT64_MAX - kHeaderByte) / bps - start || sectors * bps < kHeaderByte)
        return false;
    // For 1000 sectors of 4096 bytes from sector 0 this is byte 4094976, which is sector 999, byte
    // 3072. With 512-byte sectors it is sector 998, byte 0.
    uint64_t position = (start + sectors) * bps - kHeaderByte;
    sector = position / bps;
    byte = uint32_t(position % bps);
    return true;
}

bool HfsHeaderChecks::takeBlockSize()
{
    return HfsVolumeGeometry(v_).takeBlockSize();
}

bool HfsHeaderChecks::initializeVIB()
{
    const uint32_t bps = v_.u32BytesInSector;
    // Guards the divisions by the sector size here and in the steps called below.
    if (bps == 0)
        return false;
    const uint64_t S = v_.startSector;
    const uint64_t H = kHeaderByte / bps;
    const uint32_t O = kHeaderByte % bps;

    // A plain header or a wrapper at the position gives the verdict; anything else, none.
    auto headerAt = [&](uint64_t sector, uint32_t byte) -> std::optional<bool> {
        readSector(sector);
        takeMDB(byte);
        // Both structures begin with their signature, so the mdb view tells which kind of header
        // this is before vib is touched.
        if (isHfsPlusSignature(v_.mdb.drSigWord)) {
            v_.HPlusVolStart = S;
            takeVIB(byte);
            // A good signature with a block size that is refused is a verdict of false, not a
            // missing one, so the alternate header is not tried after it.
            return isHfsPlusSignature(v_.vib.signature) && takeBlockSize();
        }
        if (v_.mdb.drSigWord == kHFSSigWord)
            return wrapperSteps();
        return std::nullopt;
    };
    // A known header sector takes the place of the computed one; the byte within the sector stays
    // the same.
    if (std::optional<bool> primary = headerAt(v_.vibAtSector ? v_.vibAtSector : S + H, O))
        return *primary;
    uint64_t sector = 0;
    uint32_t byte = 0;
    // Reached only when the first position held neither signature.
    if (alternatePosition(S, v_.sizeInSect, sector, byte))
        if (std::optional<bool> alternate = headerAt(sector, byte))
            return *alternate;
    v_.HPlusVolStart = S;
    return false;
}

bool HfsHeaderChecks::wrapperSteps()
{
    // An HFS volume that embeds nothing ends the whole search with false, since the caller takes
    // this result as its verdict.
    if (!HfsWrapperGeometry::wrapsHfsPlus(v_.mdb))
        return false;
    const uint32_t bps = v_.u32BytesInSector;
    // drAlBlSt counts 512-byte units whatever the sector size.
    v_.HPlusVolStart = HfsWrapperGeometry::embeddedStartSector(v_.mdb, v_.startSector, bps);
    readSector(v_.HPlusVolStart + kHeaderByte / bps);
    takeVIB(kHeaderByte % bps);
    if (!isHfsPlusSignature(v_.vib.signature)) {
        uint64_t sector = 0;
        uint32_t byte = 0;
        // Measured from the end of the embedded volume, not from the end of the wrapper around it.
        if (!alternatePosition(v_.HPlusVolStart, HfsWrapperGeometry::embeddedSectorCount(v_.mdb, bps), sector, byte))
            return false;
        readSector(sector);
        takeVIB(byte);
        if (!isHfsPlusSignature(v_.vib.signature))
            return false;
    }
    return takeBlockSize();
}

void HfsHeaderChecks::fillVIB()
{
    const uint32_t bps = v_.u32BytesInSector;
    if (bps == 0)
        return;
    const uint64_t H = kHeaderByte / bps;
    const uint32_t O = kHeaderByte % bps;
    readSector(H);
    takeVIB(O);
    if (v_.vib.signature == kHFSSigWord) {
        // sector_ still holds the same sector, so the wrapper's block is taken from it without
        // another read.
        takeMDB(O);
        if (HfsWrapperGeometry::wrapsHfsPlus(v_.mdb)) {
            v_.HPlusVolStart = HfsWrapperGeometry::embeddedStartSector(v_.mdb, 0, bps);
            readSector(v_.HPlusVolStart + H);
            takeVIB(O);
        }
    } else {
        v_.HPlusVolStart = 0;
    }
    // A block below one sector is held as 0, which the B-tree check then refuses.
    takeBlockSize();
    v_.totalBlocks = v_.vib.totalBlocks;
}

HfsReadResult HfsHeaderChecks::checkCatalogAndExtentsFile()
{
    DictRef start = Dict::make({{"Progress Status", "Checking Extents File ..."}, {"Progress Type", Value::integer(0)},
        {"Start Animation", Value::boolean(true)}});
    ScanProgress::putCounters(*start, v_);
    ScanProgress::send(start);
    auto done = [](const char* status) {
        ScanProgress::send({{"Progress Status", status}, {"Stop Animation", Value::boolean(true)}});
    };

    HfsVolumeGeometry geometry(v_);
    HfsReadResult extents = geometry.readExtentsHeader().result;
    // Sent before the result is tested, so that the animation stops on a failure too.
    done("Checking Extents File ... done");
    if (extents != HfsReadResult::Ok)
        return extents;
    ScanProgress::send({{"Progress Status", "Checking Catalog File ..."}, {"Start Animation", Value::boolean(true)}});

    // The outcome is held back while the header node is read: a bad header takes precedence over a
    // stopped lookup, and an overflow result other than Stopped does not fail the check.
    HfsReadResult overflow = geometry.takeCatalogExtents();
    HfsVolumeGeometry::TreeHeader catalog = geometry.readCatalogHeader();
    if (catalog.result != HfsReadResult::Ok) {
        done("Checking Catalog File ... done");
        return catalog.result;
    }
    // An HFS+ catalog pairs each file or folder record with a thread record, so half the leaf
    // records is the number of entries: 1000 records give 500.
    v_.leafRecords = catalog.header.leafRecords / 2;
    v_.catTreeDepth = catalog.header.treeDepth;
    return overflow == HfsReadResult::Stopped ? HfsReadResult::Stopped : HfsReadResult::Ok;
}

void HfsHeaderChecks::getCatalogExtFromVIB()
{
    v_.catalogExtAsPerVIB = ForkExtents::beforeZeroCount(v_.vib.catalogFile.extents);
}

void HfsHeaderChecks::fillAllocationExt()
{
    const std::vector<Extent> listed = ForkExtents::withNonZeroStart(v_.vib.extentsFile.extents);
    // Added to the list, not put in its place, so a caller that starts afresh has to empty it
    // first.
    v_.extentsExt.insert(v_.extentsExt.end(), listed.begin(), listed.end());
    checkAllocationFile();
}

void HfsHeaderChecks::checkAllocationFile()
{
    const HFSPlusForkData_& fork = v_.vib.allocationFile;
    const std::vector<Extent> listed = ForkExtents::withNonZeroStart(fork.extents);
    v_.allocationExt.insert(v_.allocationExt.end(), listed.begin(), listed.end());
    const uint64_t blocks = ForkExtents::blocksIn(listed);
    // The header's own extents already cover the fork, so no overflow lookup is needed.
    if (blocks >= fork.totalBlocks)
        return;
    // Continues at the first fork block not yet listed: with 800 of 1000 blocks in the header, the
    // lookup starts at 800. The cast loses nothing, as blocks is below totalBlocks here.
    ExtentsOverflowLookup::Result more = v_.extentsForID(kHFSAllocationFileID, 0, uint32_t(blocks), fork.totalBlocks);
    v_.allocationExt.insert(v_.allocationExt.end(), more.extents.begin(), more.extents.end());
}
