/*
 * Finds the disk or volume of a restored session among those now listed, then points the Volume at
 * it. check chooses the means: name and size for volumeScanType 2, the stored first sectors for
 * the other types, or the stored path when there are no sectors. It changes nothing and returns a
 * Result holding either a devicePath or a not-connected flag. apply then writes that outcome to
 * the Volume and the session's lists.
 */
#include "SessionDiskCheck.h"

#include "DeviceReads.h"
#include "Dict.h"
#include "Volume.h"

#include <vector>

namespace {

// Sectors 0 to 4 of the device at path, read as sectors of bytesPerSector; none when they
// cannot be read.
std::optional<std::vector<uint8_t>> firstSectors(const std::string& path, uint32_t bytesPerSector)
{
    // The sector size is checked before it sizes the buffer; 512-byte sectors need 5 * 512 = 2560
    // bytes. A disk that cannot be read gives no value, which never equals stored sectors, so it
    // counts as no match.
    if (path.empty() || !DeviceReads::isValidSectorSize(bytesPerSector))
        return std::nullopt;
    std::vector<uint8_t> bytes(size_t(RecoverySessionFile::kFirstSectors) * bytesPerSector);
    if (!DeviceReads::silentRead({path, 0, RecoverySessionFile::kFirstSectors, bytesPerSector, bytes}))
        return std::nullopt;
    return bytes;
}

bool listed(const ArrayRef& records, const std::string& path)
{
    if (records)
        for (const Value& v : records->items())
            if (DictRef record = v.dict(); record && record->stringForKey("Path") == path)
                return true;
    return false;
}

// Whether the disk of record can be the one the volume lies on: its sector size, and its size
// (the whole disk's, or room for the partition or found volume).
bool canHold(const Dict& disk, const Volume& volume)
{
    const uint32_t sector = volume.u32BytesInSector;
    // Also guards the division below against a sector size of 0.
    if (sector == 0 || disk.uint64ForKey("Preferred Block Size") != sector)
        return false;
    const uint64_t sectors = disk.uint64ForKey("Size") / sector;
    if (volume.volumeScanType == 3)
        return sectors == volume.sizeInSect;
    // The first test keeps the subtraction from wrapping below zero. On a disk of 1000 sectors, a
    // volume starting at 900 fits with 100 sectors but not with 101.
    return volume.startSector <= sectors && volume.sizeInSect <= sectors - volume.startSector;
}

} // namespace

SessionDiskCheck::Result SessionDiskCheck::checkVolumeAvailability(const Volume& volume,
    const std::optional<std::vector<uint8_t>>& first5Sectors, const ArrayRef& volumeDictArray)
{
    Result result;
    const uint32_t sector = volume.u32BytesInSector;
    // Holds the earliest record that matches by name and size. A later one replaces it when its
    // parent disk has the stored sectors; if none has, the earliest stands.
    int firstMatch = -1;
    // A null array or a sector size of 0 skips the loop, and the volume is reported as not
    // connected.
    for (size_t i = 0; volumeDictArray && sector && i < volumeDictArray->count(); ++i) {
        DictRef record = volumeDictArray->objectAtIndex(i).dict();
        if (!record || record->uint64ForKey("Size") / sector != volume.sizeInSect
            || record->stringForKey("Volume Name") != volume.volumeName)
            continue;
        if (firstMatch < 0)
            firstMatch = static_cast<int>(i);
        // Without stored sectors the first match is final. Leaving here also keeps the comparison
        // below from taking two missing values as equal.
        if (!first5Sectors)
            break;
        // The same name and size on another disk is another volume.
        if (firstSectors(record->stringForKey("Parent Drive Path"), sector) == first5Sectors) {
            firstMatch = static_cast<int>(i);
            break;
        }
    }
    if (firstMatch < 0) {
        result.volumeNotConnected = true;
        return result;
    }
    result.foundVolumeDictArrayIndex = firstMatch;
    // The index was set only for a record that is a dictionary, so this one needs no test for
    // null.
    DictRef found = volumeDictArray->objectAtIndex(size_t(firstMatch)).dict();
    result.devicePath = found->stringForKey("Path");
    result.parentDrivePath = found->stringForKey("Parent Drive Path");
    checkDrivePath(volume, result);
    return result;
}

SessionDiskCheck::Result SessionDiskCheck::checkDriveAvailability(const Volume& volume,
    const std::vector<uint8_t>& first5Sectors, const ArrayRef& driveDictArray)
{
    Result result;
    for (size_t i = 0; driveDictArray && i < driveDictArray->count(); ++i) {
        DictRef record = driveDictArray->objectAtIndex(i).dict();
        // Size and sector size are compared first, so that only disks that could hold the volume
        // are read.
        if (!record || !canHold(*record, volume))
            continue;
        if (firstSectors(record->stringForKey("Path"), volume.u32BytesInSector) == first5Sectors) {
            result.foundDriveDictArrayIndex = static_cast<int>(i);
            result.devicePath = record->stringForKey("Path");
            checkDrivePath(volume, result);
            return result;
        }
    }
    result.driveNotConnected = true;
    return result;
}

void SessionDiskCheck::checkDrivePath(const Volume& volume, Result& result)
{
    // Stays false when no device was found, so the flag speaks only of a found device under a new
    // path.
    result.foundDrivePathIsDifferent = result.devicePath && *result.devicePath != volume.path;
}

SessionDiskCheck::Result SessionDiskCheck::check(const Volume& volume, const RecoverySessionFile::ScanState& state,
    const ArrayRef& driveDictArray, const ArrayRef& volumeDictArray)
{
    // Tested before the sectors, because the volume check can do without them and the drive check
    // cannot.
    if (volume.volumeScanType == 2)
        return checkVolumeAvailability(volume, state.first5Sectors, volumeDictArray);
    if (state.first5Sectors)
        return checkDriveAvailability(volume, *state.first5Sectors, driveDictArray);
    Result result;
    // With no sectors to compare, the stored path counts as found if either list still has it. No
    // path comparison is needed, as the result is that same path.
    if (listed(driveDictArray, volume.path) || listed(volumeDictArray, volume.path))
        result.devicePath = volume.path;
    else
        result.driveNotConnected = true;
    return result;
}

void SessionDiskCheck::apply(const Result& result, Volume& volume, RecoverySessionFile::ScanState& state)
{
    // Only cPath is cleared; the stored path itself stays on the Volume.
    if (!result.devicePath) {
        // The stored path may now name another disk, or no disk at all.
        volume.cPath.clear();
        return;
    }
    const std::string& path = *result.devicePath;
    // The partition records carry the old disk's path, so they are rewritten in place when the
    // disk has moved. Null lists and elements that are no dictionaries are passed over.
    if (result.foundDrivePathIsDifferent && volume.volumeScanType != 2)
        for (const ArrayRef& list : {state.partitionListDictArray, state.partitionScanListDictArray})
            if (list)
                for (const Value& v : list->items())
                    if (DictRef record = v.dict())
                        record->setObject(path, "Path");
    // setPath goes first because setCPath is given no path of its own.
    volume.setPath(path);
    volume.setCPath();
    if (result.parentDrivePath)
        volume.setParentDrivePath(*result.parentDrivePath);
}
