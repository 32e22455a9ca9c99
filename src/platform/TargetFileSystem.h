#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// What saving needs to know of the file system that holds a folder the user chose, from
// statfs and statvfs of the folder opened once.
struct TargetFileSystem {
    enum class Kind {
        Native, // ext2/3/4, btrfs, xfs, HFS+: no question before saving there
        Restricted, // vfat, exfat, ntfs: names lose the characters these reject
        Other,
    };

    bool known = false; // false when the folder could not be opened or examined
    int error = 0;
    uint64_t magic = 0; // statfs's f_type
    Kind kind = Kind::Other;
    bool hfsPlus = false;
    uint64_t freeBytes = 0; // for an ordinary user
    bool writable = false;
    uint64_t nameMax = 255; // bytes
    dev_t device = 0; // st_dev of the folder

    static TargetFileSystem of(const std::string& folder);
    static Kind kindOf(uint64_t magic);
    static constexpr uint64_t kHfsPlusMagic = 0x482b;
};
