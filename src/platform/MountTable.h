#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Our stand-in for the list of mounted file systems. It also stands in for the file-system
// statistics of a mount point: those are read from the table, never from the mount point
// itself, so that no automount is set off and no dead network mount blocks the caller.
class MountTable {
public:
    struct Mount {
        std::string mountPoint = {}; // unescaped
        // The folder of the file system that is mounted there: "/" unless a bind mount of a folder.
        std::string root = {};
        // The device the file system lives on; major 0 for one without a block device.
        uint32_t major = 0;
        uint32_t minor = 0;
        std::string fileSystemType = {}; // the kernel's name: "vfat", "hfsplus", "ext4"
        // The mounted-from name: "/dev/sda1", "/dev/mapper/vg-home", "/dev/root", "tmpfs".
        std::string source = {};
    };
    struct Mounts {
        int status = 0; // 0, or errno when the table could not be read
        std::vector<Mount> mounts; // in mount order
    };

    virtual ~MountTable() = default;

    // A fresh reading on every call. Any thread.
    virtual Mounts mounts() const = 0;
    // The machine's own table (over "/").
    static const MountTable& system();
};
