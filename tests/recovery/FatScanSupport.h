#pragma once

#include "FatGeometry.h"
#include "FatToolImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The name a FAT scan gives an 8.3 name: "file.txt" → "FILE    .TXT", a folder "dir" →
// "DIR     ".
std::string fatNodeName(const std::string& name, bool folder = false);
// A tree path of such names: every component but the last a folder.
std::string fatTreePath(const std::string& path, bool lastIsFolder = false);

// Writes cluster's entry at the start of bytes (the entry's own bytes in a FAT, two or four):
// FAT12 keeps the other cluster's half of the pair.
void putFatEntry(FatGeometry::Type type, std::span<uint8_t> bytes, uint32_t cluster, uint32_t value);

// Where things lie in a tool-made image, for patching it.
class FatImageLayout {
public:
    explicit FatImageLayout(FatToolImage& image);

    const FatGeometry& geometry() const { return g_; }
    // Byte offsets in the image.
    uint64_t clusterByte(uint32_t cluster) const;
    uint64_t fatEntryByte(uint32_t cluster, int fat = 0) const;
    // The directory entry whose 11 name bytes are these ("FILE    TXT"), searched from the
    // start of the image to the end of the first clusters; nullopt when it is not there.
    std::optional<uint64_t> entryByte(const std::string& name11) const;
    // The entry's first cluster, as its bytes say.
    uint32_t firstClusterOf(uint64_t entryByte) const;
    // Sets cluster's entry in both FATs.
    void setFatEntry(uint32_t cluster, uint32_t value);

private:
    FatToolImage& image_;
    FatGeometry g_;
};

// The MD5 of bytes as md5sum prints it; empty when md5sum cannot run.
std::string md5Of(const std::vector<uint8_t>& bytes);
