#pragma once

#include <cstdint>
#include <string>

// The facts about one block device gathered from sysfs and the udev database, before they
// are presented as registry property lists. Texts are empty when unknown.
struct BlockDevice {
    // How the disk is attached; a partition takes its disk's.
    enum class Bus { Unknown, Sata, Scsi, Usb, FireWire, Nvme, SecureDigital, Virtio, Loop, DeviceMapper, Raid };

    std::string name; // kernel name: "sda", "sda1", "nvme0n1p2", "loop0"
    uint32_t major = 0;
    uint32_t minor = 0;
    bool isPartition = false;
    uint32_t partitionNumber = 0;
    std::string wholeDisk; // kernel name of the disk it lies on; its own name for a disk

    uint64_t sizeBytes = 0;
    uint32_t logicalBlockSize = 512;
    bool readOnly = true;
    bool removable = false;

    // Of the disk (a partition carries its disk's).
    Bus bus = Bus::Unknown;
    std::string backingFile; // loop devices
    std::string mapperName;  // device-mapper and software RAID devices
    std::string vendor, model, revision, serial;

    std::string partitionTableType; // disk: udev's ID_PART_TABLE_TYPE ("gpt", "dos", "mac")
    std::string partitionScheme;    // partition: udev's ID_PART_ENTRY_SCHEME
    std::string partitionType;      // partition: udev's ID_PART_ENTRY_TYPE (a GUID, "0xc", "Apple_HFS")
};
