#pragma once

#include "DeviceNumber.h"
#include "MountTable.h"

#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

// Which disks a block device lies on, from <root>/sys/class/block ("/" on the machine, a
// fake tree in tests): a partition lies on the disk whose folder holds its own, a disk on
// itself, and a device stacked on others (device-mapper, software RAID: its "slaves") on
// theirs as well.
class DeviceDisks {
public:
    DeviceDisks(std::string root, const MountTable& mounts) : root_(std::move(root)), mounts_(mounts) {}

    // The block device under a file system, known by the st_dev of a file in it: that number
    // when sysfs lists it; otherwise (btrfs and others number their file systems on their
    // own) the device its mount names as its source, when that is a block device.
    std::optional<DeviceNumber> blockDeviceOf(dev_t fileSystem) const;
    // The device and every whole disk under it; empty when sysfs does not list it.
    std::set<DeviceNumber> disksOf(DeviceNumber device) const;
    // Whether two block devices are one or lie on a common disk.
    bool shareADisk(DeviceNumber a, DeviceNumber b) const;

private:
    // The folder of the listed device with that number, or "".
    std::string folderOf(DeviceNumber device) const;
    void collect(const std::string& folder, std::set<DeviceNumber>& disks, int depth) const;

    std::string root_;
    const MountTable& mounts_;
};
