#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Our stand-in for the list of mounted file systems and for the file-system statistics
// of a mount point.
class MountTable {
public:
    struct Mount {
        std::string mountPoint = {}; // unescaped
        std::string root = {};          // the folder of the file system mounted there; "/" unless a bind mount
        uint32_t major = 0;         // the device the file system lives on (major 0: no block device)
        uint32_t minor = 0;
        std::string fileSystemType = {}; // as the kernel names it: "vfat", "hfsplus", "ext4"
        std::string source = {}; // the mounted-from name: "/dev/sda1", "/dev/mapper/vg-home", "/dev/root", "tmpfs"
    };
    struct Mounts {
        int status = 0; // 0, or errno when the table could not be read
        std::vector<Mount> mounts; // in mount order
    };
    struct Statistics {
        int error = 0; // 0, or errno: then the other fields are empty
        std::string mountedFrom = {};
        std::string fileSystemType = {};
        uint32_t major = 0;
        uint32_t minor = 0;
    };

    virtual ~MountTable() = default;

    virtual Mounts mounts() const = 0;
    // What statfs would tell of the file system visible at mountPoint (the last one mounted
    // there); ENOENT when nothing is mounted at exactly that path. The default answers from
    // mounts() and never touches the mount point itself, so an automount is not set off
    // and a dead network mount cannot block the caller.
    virtual Statistics statistics(const std::string& mountPoint) const;

    // The machine's own table (over "/").
    static const MountTable& system();
};
