/*
 * Translates a scanned block device into property dictionaries. mediumProperties describes the
 * disk or partition itself: numbers, size, content type, flags and icon. deviceProperties
 * describes the hardware behind it and leaves out what is unknown, down to returning null when
 * nothing is left. Both draw on small helpers that map bus, type codes and names to fixed words.
 */
#include "MediaPropertyLists.h"

#include "MediaRegistry.h"
#include "Strings.h"

#include <charconv>

namespace {

using Bus = BlockDevice::Bus;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// MBR type bytes by the names the drive list sorts on. Every FAT variant (hidden and LBA
// ones included) is named by its FAT size class, because the drive list reads the real
// FAT type from the boot sector afterwards.
std::string mbrContentName(const std::string& type)
{
    std::string_view hex(type);
    if (Strings::hasPrefix(hex, "0x") || Strings::hasPrefix(hex, "0X"))
        hex.remove_prefix(2);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // Text that is not wholly a hex number of at most one byte comes back unchanged: "0x83" and
    // "83" both give Linux, while "0x183" is returned as it is.
    if (hex.empty() || ec != std::errc() || end != hex.data() + hex.size() || value > 0xFF)
        return type;
    switch (value) {
    case 0x01: case 0x04: case 0x06: case 0x0E: case 0x11: case 0x14: case 0x16: case 0x1E:
        return "DOS_FAT_16";
    case 0x0B: case 0x0C: case 0x1B: case 0x1C:
        return "DOS_FAT_32";
    case 0x05: case 0x0F: case 0x85:
        return "DOS_Extended";
    case 0x07:
        return "Windows_NTFS";
    case 0x82:
        return "Linux_Swap";
    case 0x83:
        return "Linux";
    case 0x8E:
        return "Linux_LVM";
    case 0xAF:
        return "Apple_HFS";
    case 0xEF:
        return "EFI";
    case 0xFD:
        return "Linux_RAID";
    default:
        return type;
    }
}

bool isVirtual(Bus bus)
{
    return bus == Bus::Loop || bus == Bus::DeviceMapper || bus == Bus::Raid;
}

bool isExternal(Bus bus)
{
    return bus == Bus::Usb || bus == Bus::FireWire;
}

const char* iconFile(const BlockDevice& d)
{
    // The order decides: a loop device is virtual even when marked removable, and a removable USB
    // stick gets the removable icon, not the external one.
    if (isVirtual(d.bus))
        return MediaRegistry::kVirtualIcon;
    if (d.removable)
        return MediaRegistry::kRemovableIcon;
    if (isExternal(d.bus))
        return MediaRegistry::kExternalIcon;
    return MediaRegistry::kInternalIcon;
}

std::string productName(const BlockDevice& d)
{
    if (!d.model.empty())
        return d.model;
    // Without a model, a loop device is named by the file behind it, so /images/disk.img gives
    // disk.img. Other devices fall back to the mapper name, which may be empty.
    if (d.bus == Bus::Loop)
        return Strings::lastPathComponent(d.backingFile);
    return d.mapperName;
}

// Leaving the key out instead of storing an empty string lets deviceProperties tell from the
// counts whether anything is known.
void setIfKnown(Dict& dict, const std::string& key, const std::string& value)
{
    if (!value.empty())
        dict.setObject(value, key);
}

} // namespace

std::string MediaPropertyLists::contentName(const BlockDevice& d)
{
    if (!d.isPartition) {
        if (d.partitionTableType == "gpt")
            return "GUID_partition_scheme";
        if (d.partitionTableType == "dos")
            return "FDisk_partition_scheme";
        if (d.partitionTableType == "mac")
            return "Apple_partition_scheme";
        // Other table types pass through under their own name, and an empty one stays empty.
        return d.partitionTableType;
    }
    // GPT types are GUID text, brought to upper case so that one type has one spelling.
    if (d.partitionScheme == "gpt")
        return upper(d.partitionType);
    if (d.partitionScheme == "dos")
        return mbrContentName(d.partitionType);
    return d.partitionType;
}

std::string MediaPropertyLists::interconnectName(Bus bus)
{
    switch (bus) {
    case Bus::Sata:
        return "SATA";
    case Bus::Scsi:
        return "SCSI";
    case Bus::Usb:
        return "USB";
    case Bus::FireWire:
        return "FireWire";
    case Bus::Nvme:
        return "PCI-Express";
    case Bus::SecureDigital:
        return "Secure Digital";
    case Bus::Virtio:
    case Bus::Loop:
    case Bus::DeviceMapper:
    case Bus::Raid:
        return "Virtual Interface";
    // The empty string makes deviceProperties leave out the protocol entry. Listing this case
    // instead of a default lets the compiler warn when a new bus is not handled.
    case Bus::Unknown:
        break;
    }
    return {};
}

DictRef MediaPropertyLists::mediumProperties(const BlockDevice& d)
{
    // Ejectable is wider than Removable: a USB disk with removable false still counts as
    // ejectable, as do SD cards and loop devices.
    auto m = Dict::make({
        {"BSD Name", d.name},
        {"BSD Major", Value::unsignedInteger(d.major)},
        {"BSD Minor", Value::unsignedInteger(d.minor)},
        {"Whole Disk BSD Name", d.wholeDisk},
        {"Size", Value::unsignedInteger(d.sizeBytes)},
        {"Preferred Block Size", Value::unsignedInteger(d.logicalBlockSize)},
        {"Content", contentName(d)},
        {"Whole", Value::boolean(!d.isPartition)},
        {"Writable", Value::boolean(!d.readOnly)},
        {"Removable", Value::boolean(d.removable)},
        {"Ejectable",
            Value::boolean(d.removable || isExternal(d.bus) || d.bus == Bus::SecureDigital || d.bus == Bus::Loop)},
        {"IOMediaIcon",
            Dict::make({{"CFBundleIdentifier", MediaRegistry::kIconBundleIdentifier},
                {"IOBundleResourceFile", iconFile(d)}})},
    });
    if (d.isPartition)
        m->setObject(Value::unsignedInteger(d.partitionNumber), "Partition ID");
    return m;
}

DictRef MediaPropertyLists::deviceProperties(const BlockDevice& d)
{
    auto device = Dict::make();
    std::string interconnect = interconnectName(d.bus);
    if (!interconnect.empty())
        device->setObject(Dict::make({{"Physical Interconnect", interconnect},
                              {"Physical Interconnect Location", isExternal(d.bus) ? "External" : "Internal"}}),
            "Protocol Characteristics");

    auto characteristics = Dict::make();
    setIfKnown(*characteristics, "Vendor Name", d.vendor);
    setIfKnown(*characteristics, "Product Name", productName(d));
    setIfKnown(*characteristics, "Product Revision Level", d.revision);
    setIfKnown(*characteristics, "Serial Number", d.serial);
    if (characteristics->count())
        device->setObject(characteristics, "Device Characteristics");

    // A USB disk answers SCSI inquiries: the drive list names it by them.
    if (d.bus == Bus::Usb) {
        // These sit at the top level, beside the nested characteristics, and take the model alone
        // without productName's fallbacks.
        setIfKnown(*device, "Vendor Identification", d.vendor);
        setIfKnown(*device, "Product Identification", d.model);
        setIfKnown(*device, "Product Revision Level", d.revision);
    }
    // LinuxMediaRegistry tests for null, so no empty dictionary is added to a medium's properties.
    return device->count() ? device : nullptr;
}
