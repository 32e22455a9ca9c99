#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Where the parts of a FAT12, FAT16 or FAT32 volume lie, in sectors of the medium counted from
// the volume's first sector (the boot sector's bytes-per-sector field is not used), with
// every number bounded: a geometry exists only when its boot sector passed the checks
// (docs/formats/fat.md). Cluster c (2 to highestCluster) begins at clusterSector(c).
struct FatGeometry {
    enum class Type { Fat12, Fat16, Fat32 };

    Type type = Type::Fat16;
    uint32_t bytesPerSector = 0;    // the medium's
    uint32_t sectorsPerCluster = 0; // a power of two, 1 to 128; a cluster is at most 64 KiB
    uint32_t reservedSectors = 0;   // the first FAT's sector
    uint32_t numberOfFats = 0;
    uint32_t fatSectors = 0;           // of one FAT
    uint32_t rootDirectoryStart = 0;   // after the FATs
    uint32_t rootDirectorySectors = 0; // FAT12, FAT16; 0 on FAT32
    uint32_t dataStart = 0;            // cluster 2
    uint32_t clusterCount = 0;         // at least 1; no more than the volume and one FAT hold
    uint32_t rootCluster = 0;          // FAT32: the root folder's first cluster, a cluster of the volume
    uint8_t mediaDescriptor = 0;

    // "FAT12", "FAT16" or "FAT32"; nullopt for any other content.
    static std::optional<Type> typeOf(std::string_view volumeContent);

    // The geometry of a boot sector (its first 512 bytes at least) on a volume of
    // volumeSectors sectors of bytesPerSector bytes; nullopt when the boot sector is refused:
    // no jump instruction or signature, a bytes-per-sector field that is not a multiple of
    // 512, sectors per cluster not a power of two up to 128 or a cluster over 64 KiB, a
    // number of FATs other than 2, a FAT of no sectors, no cluster inside the volume, or a
    // FAT32 root cluster outside the volume's clusters.
    static std::optional<FatGeometry> fromBootSector(std::span<const uint8_t> bootSector, Type type,
        uint32_t bytesPerSector, uint64_t volumeSectors);

    uint32_t highestCluster() const { return clusterCount + 1; }
    bool isCluster(uint64_t cluster) const { return cluster >= 2 && cluster <= highestCluster(); }
    uint64_t clusterSector(uint32_t cluster) const { return dataStart + uint64_t(cluster - 2) * sectorsPerCluster; }
    uint32_t clusterBytes() const { return sectorsPerCluster * bytesPerSector; }

    // Cluster c's entry in a FAT: its byte offset, its width in bytes, and its value from the
    // bytes at its offset (FAT12 by the parity of c; FAT32 masked to 28 bits).
    static uint64_t entryOffset(Type type, uint64_t cluster);
    static uint32_t entryBytes(Type type) { return type == Type::Fat32 ? 4 : 2; }
    static uint32_t entryValue(Type type, const uint8_t* at, uint64_t cluster);
    uint64_t entryOffset(uint64_t cluster) const { return entryOffset(type, cluster); }
    uint32_t entryValue(const uint8_t* at, uint64_t cluster) const { return entryValue(type, at, cluster); }
    // The end-of-chain value the chains close with when no end mark of their own ends them.
    uint32_t endValue() const;
    // The first of the end marks: entries from here on end a chain.
    uint32_t firstEndMark() const;
};
