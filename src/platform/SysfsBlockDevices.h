#pragma once

#include "BlockDevice.h"

#include <string>
#include <vector>

// Gathers the block devices that can hold a medium from <root>/sys/class/block and the
// udev database under <root>. Left out: devices without a medium (size 0), hidden
// devices, loop devices with no backing file, and memory or network devices (ram, zram,
// nbd); device-mapper and software RAID devices count as disks.
class SysfsBlockDevices {
public:
    struct Scan {
        int status = 0; // errno when the block class could not be read
        // Disks in device-number order, each followed by its partitions in partition order.
        std::vector<BlockDevice> devices;
    };

    explicit SysfsBlockDevices(std::string root) : root_(std::move(root)) {}

    Scan scan() const;

private:
    std::string root_;
};
