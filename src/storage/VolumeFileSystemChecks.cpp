/*
 * Decides from a device's first sectors what file system lies on it and gives the answer as record
 * keys or text. Each check takes path and sector size through deviceOf and reads through
 * readSectors into a fresh buffer; when either fails it answers null, false or "-", or passes over
 * the drive. Sectors count from the start of the record's own device, not from a "Volume Start".
 * checkForFATPartitionByWindows builds on fatFileSystemDetermination and writes its findings into
 * the drives' child records.
 */
#include "VolumeFileSystemChecks.h"

#include "ByteReaders.h"
#include "ControllerServices.h"
#include "DeviceReads.h"
#include "FatBootSector.h"
#include "HfsPlusConversions.h"
#include "HfsWrapperGeometry.h"
#include "MasterDirectoryBlock.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr uint16_t kHfsPlusSignature = 0x482B; // "H+"
constexpr uint16_t kHfsXSignature = 0x4858;    // "HX"
constexpr uint32_t kJournaledBit = 0x2000;
constexpr size_t kHeaderOffset = 1024;

// The record's device and sector size, when a read could accept the size.
struct Device {
    std::string path;
    uint32_t bytesPerSector;
};

std::optional<Device> deviceOf(const DictRef& record)
{
    if (!record)
        return std::nullopt;
    uint64_t bytesPerSector = record->uint64ForKey("Preferred Block Size");
    if (!DeviceReads::isValidSectorSize(bytesPerSector))
        return std::nullopt;
    return Device{record->stringForKey("Path"), static_cast<uint32_t>(bytesPerSector)};
}

// count sectors from sector into a zero-filled buffer of at least 64 KiB (the buffer the
// checks were made for; larger sectors get room for their count).
std::optional<std::vector<uint8_t>> readSectors(const Device& d, uint64_t sector, uint32_t count)
{
    // The product is taken in size_t so that it cannot wrap in 32 bits. Eight 4096-byte sectors
    // still get 65536 bytes, eight 16384-byte sectors get 131072; the checks' fixed offsets rely
    // on the lower bound.
    std::vector<uint8_t> buffer(std::max<size_t>(65536, size_t(count) * d.bytesPerSector), 0);
    if (!VolumeFileSystemChecks::readSaveSector(sector, count, d.bytesPerSector, buffer, d.path))
        return std::nullopt;
    return buffer;
}

bool hasFatText(const std::vector<uint8_t>& b, size_t at)
{
    return std::memcmp(b.data() + at, "FAT", 3) == 0;
}

bool looksLikeFatBootSector(const std::vector<uint8_t>& b)
{
    // EB xx 90 is a short jump followed by a no-operation, E9 a near jump; both are usual starts
    // of a boot sector.
    bool jump = b[0] == 0xE9 || (b[0] == 0xEB && b[2] == 0x90);
    bool signature = b[510] == 0x55 && b[511] == 0xAA;
    uint32_t bytesPerSector = twoByteRead(b.data(), 11, 1);
    uint32_t sectorsPerCluster = b[13];
    uint32_t fats = b[16];
    return jump && signature && bytesPerSector % 512 == 0 && (sectorsPerCluster == 1 || sectorsPerCluster % 2 == 0)
        && fats == 2;
}

} // namespace

bool VolumeFileSystemChecks::readSaveSector(uint64_t sector, uint32_t count, uint32_t bytesPerSector,
    std::span<uint8_t> buffer, const std::string& volumePath)
{
    // Goes through the controller where one is set; without one the read is made directly through
    // silentRead.
    if (ControllerServices* controller = appController)
        return controller->readSaveSector(sector, count, bytesPerSector, buffer, volumePath);
    return DeviceReads::silentRead({volumePath, sector, count, bytesPerSector, buffer});
}

DictRef VolumeFileSystemChecks::checkForJournal(const DictRef& volume)
{
    auto device = deviceOf(volume);
    if (!device)
        return nullptr;
    auto sectors = readSectors(*device, 0, 8);
    if (!sectors)
        return nullptr;
    // The 0 stands unless the volume turns out to have an HFS signature.
    auto answer = Dict::make({{"HFSVolumeStart", Value::unsignedInteger(0)}});
    uint16_t signature = readBE16(sectors->data() + kHeaderOffset);
    if (signature == kHFSSigWord) {
        MasterDirectoryBlock mdb;
        std::memcpy(&mdb, sectors->data() + kHeaderOffset, sizeof mdb);
        HfsPlusConversions::convertMDB(mdb);
        uint64_t start = HfsWrapperGeometry::embeddedStartSector(mdb, 0, device->bytesPerSector);
        answer->setObject(Value::unsignedInteger(start), "HFSVolumeStart");
        // The new buffer replaces the wrapper's, so the signature and the attributes below are
        // both those of the volume at start.
        sectors = readSectors(*device, start, 8);
        if (!sectors)
            return nullptr;
        signature = readBE16(sectors->data() + kHeaderOffset);
    }
    const char* content = signature == kHfsPlusSignature ? "Apple_HFS" : signature == kHfsXSignature ? "Apple_HFSX" : "-";
    // The 32-bit attributes follow the 2-byte signature and the 2-byte version, hence 4 bytes into
    // the header.
    bool journaled = readBE32(sectors->data() + kHeaderOffset + 4) & kJournaledBit;
    answer->setObject(content, "Content");
    answer->setObject(journaled ? "Yes" : "No", "journaled");
    answer->setObject(Value::integer(journaled ? 1 : 0), "supportFileSystemRecovery");
    return answer;
}

bool VolumeFileSystemChecks::isVolumeFAT(const DictRef& volume)
{
    auto device = deviceOf(volume);
    if (!device)
        return false;
    auto sectors = readSectors(*device, 0, 4);
    // The type text lies at 54 in a FAT12 or FAT16 boot sector and at 82 in a FAT32 one.
    return sectors && (hasFatText(*sectors, 54) || hasFatText(*sectors, 82));
}

std::string VolumeFileSystemChecks::fatFileSystemDetermination(const DictRef& record)
{
    auto device = deviceOf(record);
    if (!device)
        return "-";
    auto sectors = readSectors(*device, 0, 4);
    return sectors ? FatBootSector::read(*sectors).fatType() : "-";
}

void VolumeFileSystemChecks::checkForFATPartitionByWindows(const Array& drives, const Array&)
{
    for (const Value& item : drives.items()) {
        DictRef drive = item.dict();
        auto device = deviceOf(drive);
        if (!device)
            continue;
        // The first 4096 bytes; a sector larger than that is read whole.
        uint32_t count = std::max<uint32_t>(1, 4096 / device->bytesPerSector);
        // count is 8 for 512-byte sectors and 1 for 8192-byte ones, where 4096 / 8192 alone would
        // be 0.
        auto boot = readSectors(*device, 0, count);
        if (!boot || !looksLikeFatBootSector(*boot))
            continue;
        uint8_t mediaDescriptor = (*boot)[21];
        uint64_t firstFat = twoByteRead(boot->data(), 14, 1);
        auto fat = readSectors(*device, firstFat, count);
        if (!fat)
            continue;
        // A FAT begins with the boot sector's media descriptor, so a match supports the geometry
        // just read. If the first copy differs, the second is tried: with 1 reserved sector and
        // 250 sectors per FAT it starts at 251.
        if ((*fat)[0] != mediaDescriptor) {
            fat = readSectors(*device, firstFat + twoByteRead(boot->data(), 22, 1), count);
            if (!fat || (*fat)[0] != mediaDescriptor)
                continue;
        }
        std::string type = fatFileSystemDetermination(drive);
        if (type == "-")
            continue;
        ArrayRef children = drive->objectForKey("Children Volume Array").array();
        if (!children)
            continue;
        // Only a file system on the whole disk is the one this boot sector describes.
        for (const Value& child : children->items()) {
            DictRef volume = child.dict();
            if (!volume || volume->stringForKey("Path") != device->path)
                continue;
            // The keys are those checkForJournal answers with, but here recovery is set to 1
            // although journaled is "-".
            volume->setObject(type, "Content");
            volume->setObject("-", "journaled");
            volume->setObject(Value::unsignedInteger(0), "HFSVolumeStart");
            volume->setObject(Value::integer(1), "supportFileSystemRecovery");
        }
    }
}
