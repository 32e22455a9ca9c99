/*
 * Builds 512-byte boot sectors from tables of field values and checks the FAT type that
 * FatBootSector derives from them. bootSector writes each field at its little-endian offset, read
 * parses the bytes, and fatType decides by the cluster count. The cases sit on both sides of each
 * limit, and on geometries for which no type can be given.
 */
#include "FatBootSector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// An expected type of "-" means that the fields give no usable cluster count.
struct Geometry {
    const char* name;
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;
    uint16_t reserved;
    uint8_t fats;
    uint16_t rootEntries;
    uint16_t total16;
    uint16_t fatSize16;
    uint32_t total32;
    uint32_t fatSize32;
    const char* type;
};

std::vector<uint8_t> bootSector(const Geometry& g)
{
    // Bytes not set below stay zero, the closing signature included, so the result rests on these
    // fields.
    std::vector<uint8_t> b(512);
    // Stores the low width bytes of v, lowest first: 512 in two bytes becomes 00 02.
    auto le = [&b](size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    le(11, g.bytesPerSector, 2);
    b[13] = g.sectorsPerCluster;
    le(14, g.reserved, 2);
    b[16] = g.fats;
    le(17, g.rootEntries, 2);
    le(19, g.total16, 2);
    le(22, g.fatSize16, 2);
    le(32, g.total32, 4);
    le(36, g.fatSize32, 4);
    return b;
}

class FatType : public ::testing::TestWithParam<Geometry> {};

TEST_P(FatType, ByClusterCount)
{
    EXPECT_EQ(FatBootSector::read(bootSector(GetParam())).fatType(), GetParam().type);
}

// Overheads are reserved + FATs × FAT size + root folder sectors; clusters the rest divided.
INSTANTIATE_TEST_SUITE_P(Geometries, FatType,
    ::testing::Values(
        Geometry{"Fat32Card", 512, 8, 32, 2, 0, 0, 0, 1953792, 7600, "FAT32"},       // 242,320 clusters
        Geometry{"Floppy", 512, 1, 1, 2, 224, 4119, 12, 0, 0, "FAT12"},             // 4,080 clusters
        Geometry{"Last12", 512, 1, 1, 2, 224, 4123, 12, 0, 0, "FAT12"},             // 4,084
        Geometry{"First16", 512, 1, 1, 2, 224, 4124, 12, 0, 0, "FAT16"},            // 4,085
        Geometry{"Last16", 512, 1, 1, 2, 512, 0, 256, 65524 + 1 + 512 + 32, 0, "FAT16"}, // 65,524
        Geometry{"First32", 512, 1, 1, 2, 512, 0, 256, 65525 + 1 + 512 + 32, 0, "FAT32"},
        // The 16-bit fields win over the 32-bit ones when set.
        Geometry{"Total16First", 512, 1, 1, 2, 224, 4119, 12, 4000000, 9, "FAT12"},
        Geometry{"NoBytesPerSector", 0, 8, 32, 2, 0, 0, 0, 1953792, 7600, "-"},
        Geometry{"NoSectorsPerCluster", 512, 0, 32, 2, 0, 0, 0, 1953792, 7600, "-"},
        Geometry{"OverheadIsTheTotal", 512, 1, 1, 2, 224, 39, 12, 0, 0, "-"},
        Geometry{"OverheadPastTheTotal", 512, 1, 0xFFFF, 2, 224, 4119, 12, 0, 0, "-"},
        // 255 FATs of 2^32 − 1 sectors overflow 32 bits and would wrap to a small overhead.
        Geometry{"HugeFatsDoNotWrap", 512, 1, 1, 255, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, "-"},
        Geometry{"Zeros", 0, 0, 0, 0, 0, 0, 0, 0, 0, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FatBootSectorRead, FieldsPastAShortBufferReadAsZero)
{
    std::vector<uint8_t> b = bootSector({"", 512, 8, 32, 2, 0, 0, 0, 1953792, 7600, ""});
    // The cut at byte 34 falls inside the four-byte total at 32: its low half survives, and
    // 1953792 (0x1DD000) reads as 0xD000, or 53248. The FAT size at 36 is gone entirely.
    b.resize(34);
    FatBootSector f = FatBootSector::read(b);
    EXPECT_EQ(f.bytesPerSector, 512u);
    EXPECT_EQ(f.totalSectors32, uint32_t(1953792 & 0xFFFF));
    EXPECT_EQ(f.fatSize32, 0u);
}

} // namespace
