#pragma once

#include "Dict.h"

#include <cstdint>
#include <string>
#include <vector>

// Our stand-in for the I/O registry's storage media: every disk and partition with a
// medium, each as a list of property dictionaries under the registry's key names.
//
// The medium's own dictionary (position 0 of its list) always holds:
//   "BSD Name" (kernel name), "BSD Major", "BSD Minor" (its device number),
//   "Whole Disk BSD Name" (kernel name of the disk it lies on; its own for a disk),
//   "Size" (bytes, unsigned 64-bit), "Preferred Block Size" (bytes),
//   "Content" ("" when unknown), "Whole", "Writable", "Removable", "Ejectable" (booleans),
//   "IOMediaIcon" (a dictionary of "CFBundleIdentifier" and "IOBundleResourceFile"),
// and a partition also "Partition ID" (its number in the partition table).
// Then, nearest first: for a partition its disk's own dictionary, then the disk's device;
// for a disk its device. A device dictionary may hold "Protocol Characteristics"
// ("Physical Interconnect", "Physical Interconnect Location"), "Device Characteristics"
// ("Vendor Name", "Product Name", "Product Revision Level", "Serial Number") and, for USB,
// "Vendor Identification", "Product Identification", "Product Revision Level". It is left
// out when nothing is known about the device.
class MediaRegistry {
public:
    struct Medium {
        std::string bsdName = {};
        std::string wholeDisk = {}; // kernel name of its disk; bsdName for a disk
        uint32_t major = 0;
        uint32_t minor = 0;
        // The medium's dictionary, then at most four ancestors' (never more than five).
        std::vector<DictRef> properties = {};
    };
    struct Answer {
        int status = 0; // 0, or errno when the media could not be listed
        std::vector<Medium> media; // disks in device-number order, each followed by its partitions
    };

    // The "CFBundleIdentifier" of every medium's icon: our own artwork, whose
    // "IOBundleResourceFile" is one of the four files below.
    static constexpr const char* kIconBundleIdentifier = "vyn.storage-icons";
    static constexpr const char* kInternalIcon = "Internal.svg";
    static constexpr const char* kExternalIcon = "External.svg";
    static constexpr const char* kRemovableIcon = "Removable.svg";
    static constexpr const char* kVirtualIcon = "Virtual.svg";

    virtual ~MediaRegistry() = default;

    // Fresh dictionaries on every call; the caller may edit them. Any thread.
    virtual Answer media() const = 0;

    // The machine's own registry (over "/").
    static const MediaRegistry& system();
};
