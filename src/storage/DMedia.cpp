/*
 * Ties a device's identity and geometry to the code that reads and searches it. Sector reads pass
 * through one request builder to DeviceReads, and B-tree node numbers become sectors through
 * BTreeNodeMapping. Partition-map and lost-volume work goes to helper objects built on this one
 * for a single call. The node lookups depend on volume fields that must be filled first, and
 * progress moves from the hand-over record to the controller on the timer tick.
 */
#include "DMedia.h"

#include "ArchiveClassRegistry.h"
#include "BTreeNodeMapping.h"
#include "ControllerServices.h"
#include "Format.h"
#include "FoundVolumeVerifier.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LostVolumeSearch.h"
#include "MainThreadDispatcher.h"
#include "PartitionMapReader.h"

#include <cstdint>

namespace {

// Sets a text field from an archive when the key holds a string; anything else there
// refuses the archive.
void decodeText(KeyedUnarchiver& coder, const std::string& key, std::string& field)
{
    Value v = coder.decodeObjectForKey(key);
    // An absent key is normal, since empty texts are not archived; the field keeps its value.
    if (v.isNil())
        return;
    if (!v.isString()) {
        coder.failWithError("DMedia " + key + " is not a string");
        return;
    }
    field = v.string();
}

} // namespace

// cPath is copied from the member path, not from the moved-from parameter; path must stay declared
// before cPath so that it is initialised first.
DMedia::DMedia(std::string devicePath, uint32_t bytesInSector, uint64_t sizeInSectors)
    : path(std::move(devicePath)), sizeInSect(sizeInSectors), u32BytesInSector(bytesInSector), cPath(path)
{
}

bool DMedia::initWithDictionary(const DictRef& record)
{
    if (!record)
        return false;
    // A record's sector size divides the size and scales every device position: one the
    // reads would refuse is not kept at all, so it cannot pass for another once truncated.
    int64_t sectorSize = record->int64ForKey("Preferred Block Size");
    u32BytesInSector = DeviceReads::isValidSectorSize(sectorSize) ? static_cast<uint32_t>(sectorSize) : 0;
    path = format("%@", record->objectForKey("Path"));
    sizeInBytes = record->uint64ForKey("Size");
    // The division drops a partial last sector: 1,000,000 bytes at 512 give 1953 sectors. The test
    // avoids dividing by a refused size of 0.
    sizeInSect = u32BytesInSector ? sizeInBytes / u32BytesInSector : 0;
    model = format("%@", record->objectForKey("device model"));
    serial = format("%@", record->objectForKey("device serial"));
    revision = format("%@", record->objectForKey("device revision"));
    volumePMArray = Array::make();
    volumeScanArray = Array::make();
    catalogExt.clear();
    extentsExt.clear();
    progressHandOver_.reset();
    abortVolumeScan = false;
    cPath = path;
    return true;
}

DeviceReads::Request DMedia::request(uint64_t sector, int count, std::span<uint8_t> buffer) const
{
    return {cPath, sector, static_cast<uint64_t>(count), u32BytesInSector, buffer, &path};
}

bool DMedia::readSector(uint64_t sector, int count, std::span<uint8_t> buffer) const
{
    // A negative count must stop here, because request() casts it to unsigned and -1 would become
    // an enormous count.
    return count >= 0 && DeviceReads::scanRead(request(sector, count, buffer), sizeInSect);
}

bool DMedia::readPreviewSector(uint64_t sector, int count, std::span<uint8_t> buffer) const
{
    return count >= 0 && DeviceReads::previewRead(request(sector, count, buffer), sizeInSect);
}

bool DMedia::readSaveSector(uint64_t sector, int count, std::span<uint8_t> buffer) const
{
    return count >= 0 && DeviceReads::saveRead(request(sector, count, buffer), sizeInSect);
}

std::string DMedia::getTimeFormStringForInterval(double seconds)
{
    // Whole seconds, split with integers: a fraction of a minute in floating point loses
    // a second at exact minutes (61 s would read 0:00:01:00).
    uint64_t total = 0;
    // As a double this literal is 2^64, the first value that no longer fits, and converting it
    // would be undefined. Not-a-number fails both comparisons and leaves 0.
    if (seconds >= 18446744073709551615.0)
        total = UINT64_MAX;
    else if (seconds > 0)
        total = static_cast<uint64_t>(seconds);
    // 93784 seconds give 1 day, 26 % 24 = 2 hours, 1563 % 60 = 3 minutes and 4 seconds.
    uint64_t days = total / 86400;
    uint64_t hours = total / 3600 % 24;
    uint64_t minutes = total / 60 % 60;
    return format("%@:%02llu:%02llu:%02llu", days, hours, minutes, total % 60);
}

void DMedia::initialize(const ArrayRef& list)
{
    PartitionMapReader(*this).initialize(list);
}

std::string DMedia::fatFileSystemDetermination(const DictRef& record)
{
    return PartitionMapReader(*this).fatFileSystemDetermination(record);
}

void DMedia::encodeWithCoder(KeyedArchiver& coder) const
{
    const std::pair<const char*, const std::string*> texts[] = {
        {"path", &path}, {"model", &model}, {"serial", &serial}, {"revision", &revision}};
    for (const auto& [key, text] : texts)
        if (!text->empty())
            coder.encodeObject(*text, key);
    if (sizeInSect)
        coder.encodeObject(Value::unsignedInteger(sizeInSect), "sizeInSect");
}

void DMedia::registerArchiveClass()
{
    ArchiveClassRegistry::registerClass("DMedia", [](KeyedUnarchiver& coder) -> ObjectRef { return initWithCoder(coder); });
}

std::shared_ptr<DMedia> DMedia::initWithCoder(KeyedUnarchiver& coder)
{
    auto media = std::make_shared<DMedia>();
    decodeText(coder, "path", media->path);
    decodeText(coder, "model", media->model);
    decodeText(coder, "serial", media->serial);
    decodeText(coder, "revision", media->revision);
    Value size = coder.decodeObjectForKey("sizeInSect");
    if (size.isNumber())
        media->sizeInSect = size.number().uint64Value();
    else if (!size.isNil())
        coder.failWithError("DMedia sizeInSect is not a number");
    return media;
}

std::shared_ptr<DMedia> DMedia::mutableCopy() const
{
    // Extents and node sizes are not carried over, so node lookups on the copy give 0 until they
    // are set.
    auto copy = std::make_shared<DMedia>();
    copy->path = path;
    copy->model = model;
    copy->serial = serial;
    copy->revision = revision;
    copy->sizeInSect = sizeInSect;
    copy->u32BytesInSector = u32BytesInSector;
    copy->HPlusVolStart = HPlusVolStart;
    copy->blockSize = blockSize;
    return copy;
}

uint64_t DMedia::catalogNodeToSector(uint32_t node) const
{
    // With 16-sector nodes, 8-sector blocks, a volume start of 40 and a first extent of 10 blocks
    // at block 100, node 2 is at 40 + 800 + 32 = 872. That extent holds 5 nodes, so node 5 is the
    // first of the next one.
    return BTreeNodeMapping::nodeToSector<Extent>(node, catNodeSize, blockSize, HPlusVolStart, catalogExt);
}

uint64_t DMedia::extentsNodeToSector(uint32_t node) const
{
    if (node >= 0x80000000u)
        return 0;
    // Only the extents in the volume header are used here, so vib must already be in host order.
    return BTreeNodeMapping::nodeToSector<HFSPlusExtentDescriptor_>(node, extNodeSize, blockSize, HPlusVolStart,
        vib.extentsFile.extents);
}

ExtentsOverflowLookup::Result DMedia::extentsForID(uint32_t fileID, uint8_t fork, uint32_t startBlock,
    uint32_t totalBlocks) const
{
    // Without a root or a node size there is no tree to search. This also keeps a negative size
    // from the unsigned cast below.
    if (extRootNode == 0 || extNodeSize <= 0)
        return {};
    auto read = [this](uint32_t node, std::span<uint8_t> into) {
        uint64_t sector = extentsNodeToSector(node);
        // Sector 0 means the tree named a node outside its own file, which is damage and is
        // reported apart from a device read that failed.
        if (sector == 0)
            return HfsReadResult::Corrupt;
        return readSector(sector, extNodeSize, into) ? HfsReadResult::Ok : HfsReadResult::ReadFailed;
    };
    // The node size is passed in bytes, while the reader above counts sectors: 8 sectors of 512
    // are 4096 bytes. The stop test is a virtual call, so a derived class's own request applies.
    return ExtentsOverflowLookup::extentsFor(extRootNode, size_t(extNodeSize) * u32BytesInSector, fileID, fork,
        startBlock, totalBlocks, read, [this] { return stopRequested(); });
}

bool DMedia::verifyVIB(const VolumeInformationBlock& header) const
{
    return FoundVolumeVerifier::verifyVIB(header, u32BytesInSector);
}

void DMedia::verifyVolumeAndGetData(const VolumeInformationBlock& header, uint64_t volumeStart,
    const ArrayRef& validityPair, uint64_t whetherAlternateSector)
{
    FoundVolumeVerifier(*this).verifyVolumeAndGetData(header, volumeStart, validityPair, whetherAlternateSector);
}

void DMedia::initializeForVolumeThoroughScan(const ArrayRef& volumeSearchArguments)
{
    LostVolumeSearch(*this).run(volumeSearchArguments);
}

void DMedia::myTimerFireMethod()
{
    handOverProgress(&ControllerServices::updateVolumeScanProgress);
}

void DMedia::handOverProgress(void (ControllerServices::*handler)(const DictRef&))
{
    DictRef update = progressHandOver_.take();
    if (!update)
        return;
    // The handler is dispatched before the flag is cleared, because clearing it lets the worker
    // offer its next record. The update is captured by value and stays alive for the handler; the
    // object itself must outlive the second block, which holds a plain this.
    ControllerServices::perform([handler, update](ControllerServices& c) { (c.*handler)(update); }, true);
    performOnMainThread([this] { setTimerFireMethodCanRunAlt(Value::boolean(false)); }, true);
}
