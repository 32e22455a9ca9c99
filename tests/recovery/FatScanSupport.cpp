/*
 * Turns 8.3 names into the form a FAT scan gives them, and locates or patches bytes in a FAT
 * image. FatImageLayout decodes the boot sector once, then derives each offset from that geometry;
 * its reads and patches go to the referenced image, which must outlive it. A test usually finds a
 * directory entry by name, takes its first cluster and edits that cluster's entry.
 */
#include "FatScanSupport.h"

#include "BigEndianBytes.h"
#include "ByteReaders.h"
#include "ExternalTool.h"
#include "Strings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace {

std::string upper(std::string s)
{
    // toupper is undefined for negative values, so bytes from 0x80 up pass through unsigned char.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string padded(std::string s, size_t width)
{
    // The max keeps a string longer than width whole; resize alone would cut it.
    s.resize(std::max(s.size(), width), ' ');
    return s;
}

} // namespace

std::string fatNodeName(const std::string& name, bool folder)
{
    // Only the last dot splits the name. Without one, substr(0, npos) takes it all, so a file
    // "readme" becomes "README  .   ".
    const size_t dot = name.rfind('.');
    const std::string base = upper(name.substr(0, dot));
    const std::string extension = dot == std::string::npos ? "" : upper(name.substr(dot + 1));
    return folder ? padded(base, 8) : padded(base, 8) + "." + padded(extension, 3);
}

std::string fatTreePath(const std::string& path, bool lastIsFolder)
{
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        // A component followed by a slash must be a folder; lastIsFolder decides for the last one:
        // "dir/d.bin" gives "DIR     /D       .BIN".
        out += fatNodeName(path.substr(start, last ? std::string::npos : slash - start), !last || lastIsFolder);
        if (last)
            return out;
        out += '/';
        start = slash + 1;
    }
}

FatImageLayout::FatImageLayout(FatToolImage& image) : image_(image)
{
    std::vector<uint8_t> boot = image.read(0, 4096);
    std::optional<FatGeometry::Type> type = FatGeometry::typeOf(image.content());
    std::optional<FatGeometry> g = FatGeometry::fromBootSector(boot, *type, image.sectorSize(), 0);
    if (!g)
        throw std::runtime_error("the tool image's boot sector is refused");
    g_ = *g;
}

uint64_t FatImageLayout::clusterByte(uint32_t cluster) const
{
    return g_.clusterSector(cluster) * g_.bytesPerSector;
}

uint64_t FatImageLayout::fatEntryByte(uint32_t cluster, int fat) const
{
    // The FATs lie back to back after the reserved sectors.
    return (uint64_t(g_.reservedSectors) + uint64_t(fat) * g_.fatSectors) * g_.bytesPerSector
        + g_.entryOffset(cluster);
}

std::optional<uint64_t> FatImageLayout::entryByte(const std::string& name11) const
{
    // The search stops where this cluster starts, so the cluster itself is not searched.
    const uint64_t end = clusterByte(std::min(g_.highestCluster(), 4096u));
    const std::vector<uint8_t> bytes = image_.read(0, size_t(end));
    for (uint64_t at = uint64_t(g_.rootDirectoryStart) * g_.bytesPerSector; at + 32 <= end; at += 32)
        if (std::memcmp(bytes.data() + at, name11.data(), 11) == 0)
            return at;
    return std::nullopt;
}

uint32_t FatImageLayout::firstClusterOf(uint64_t entryByte) const
{
    const std::vector<uint8_t> e = image_.read(entryByte, 32);
    // Only FAT32 uses the high word at offset 20: high 1 and low 2 give cluster 65538.
    const uint32_t high = g_.type == FatGeometry::Type::Fat32 ? readLE16(e.data() + 20) : 0;
    return high << 16 | readLE16(e.data() + 26);
}

void FatImageLayout::setFatEntry(uint32_t cluster, uint32_t value)
{
    for (int fat = 0; fat < 2; ++fat) {
        const uint64_t at = fatEntryByte(cluster, fat);
        // Reads before writing because a FAT12 pair also carries four bits of a neighbouring
        // entry.
        std::vector<uint8_t> bytes = image_.read(at, FatGeometry::entryBytes(g_.type));
        putFatEntry(g_.type, bytes, cluster, value);
        image_.patch(at, bytes);
    }
}

void putFatEntry(FatGeometry::Type type, std::span<uint8_t> bytes, uint32_t cluster, uint32_t value)
{
    switch (type) {
    case FatGeometry::Type::Fat12: {
        const uint16_t pair = readLE16(bytes.data());
        // With the pair 0x1234 and value 0xABC, an odd cluster gives 0xABC4 and an even one
        // 0x1ABC.
        BigEndianBytes::putLE16(bytes, 0,
            cluster % 2 ? uint16_t((pair & 0x000F) | (value << 4)) : uint16_t((pair & 0xF000) | (value & 0xFFF)));
        break;
    }
    case FatGeometry::Type::Fat16: BigEndianBytes::putLE16(bytes, 0, uint16_t(value)); break;
    case FatGeometry::Type::Fat32: BigEndianBytes::putLE32(bytes, 0, value); break;
    }
}

std::string md5Of(const std::vector<uint8_t>& bytes)
{
    ExternalTool::Result r = ExternalTool::run({"md5sum"}, std::string(bytes.begin(), bytes.end()));
    return r.ok() ? r.out.substr(0, 32) : std::string();
}
