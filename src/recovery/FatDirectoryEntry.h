#pragma once

#include <cstdint>
#include <span>
#include <string>

// One 32-byte entry of a FAT directory, as the FAT scan reads it (docs/formats/fat.md).
struct FatDirectoryEntry {
    enum class Kind {
        End,    // first name byte 0: the directory ends
        Dots,   // "." or "..": passed over
        NoNode, // a long-name piece, a volume label, a system entry or one with the high bits set
        File,
        Folder,
    };

    static constexpr size_t kSize = 32;

    uint8_t name[8]{};
    uint8_t extension[3]{};
    uint8_t attributes = 0;
    uint16_t createTime = 0;
    uint16_t createDate = 0;
    uint16_t firstClusterHigh = 0;
    uint16_t writeDate = 0;
    uint16_t firstClusterLow = 0;
    uint32_t fileSize = 0;

    // The entry at the start of bytes, which holds kSize bytes at least.
    static FatDirectoryEntry read(std::span<const uint8_t> bytes);

    Kind kind() const;
    bool deleted() const { return name[0] == 0xE5; }
    // The high half counts on FAT32 only; on FAT12 and FAT16 those bytes belong to others.
    uint32_t firstCluster(bool fat32) const { return (fat32 ? uint32_t(firstClusterHigh) << 16 : 0) | firstClusterLow; }
    // The node's name: "NAME    .EXT" of a file, the eight name bytes of a folder, padding
    // kept. Each part is decoded as UTF-8, or as code page 437 when it is not valid UTF-8; a
    // first byte 0x05 stands for 0xE5, and a deleted entry's first byte becomes a space.
    std::u16string nodeName(bool folder) const;
};
