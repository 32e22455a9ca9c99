/*
 * Tests the two parsers under the FAT scan on bytes in memory, without a volume or a device.
 * FatGeometry turns a boot sector into a layout or refuses it, and locates and decodes FAT entries
 * of the three types. FatDirectoryEntry reads one 32-byte entry and gives its kind, node name,
 * clusters and dates. The boot sector and attribute cases are tables: a new rule needs only a new
 * row.
 */
#include "BigEndianBytes.h"
#include "FatBootSectorImage.h"
#include "FatDirectoryEntry.h"
#include "FatGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Type = FatGeometry::Type;
using B = BigEndianBytes;

struct BootCase {
    const char* name;
    Type type;
    uint32_t bytesPerSector; // the medium's
    // May be null, which leaves the boot sector as built; the test checks before calling it.
    std::function<void(std::vector<uint8_t>&)> patch;
    bool accepted;
};

std::vector<uint8_t> bootOf(Type type)
{
    return (type == Type::Fat32 ? FatBootSectorImage::fat32() : FatBootSectorImage::fat16()).bytes();
}

class FatBootSectorCase : public ::testing::TestWithParam<BootCase> {};

TEST_P(FatBootSectorCase, IsAcceptedOrRefused)
{
    const BootCase& c = GetParam();
    std::vector<uint8_t> boot = bootOf(c.type);
    // Set before the patch, so that a case can still put its own root cluster there.
    if (c.type == Type::Fat32)
        B::putLE32(boot, 44, 2);
    if (c.patch)
        c.patch(boot);
    // The last argument is the medium's length in sectors; 0 sets no bound, and the boot sector's
    // own total counts.
    EXPECT_EQ(FatGeometry::fromBootSector(boot, c.type, c.bytesPerSector, 0).has_value(), c.accepted);
}

// The less plain rows: 128 sectors of 512 bytes are exactly 64 KiB and pass, while 32 of 4096 are
// 128 KiB. A total of 100 sectors is used up by 4 reserved, 64 FAT and 32 root sectors, leaving no
// data. Two FATs of 0xFFFFFFF0 sectors after 32 reserved ones end at 0x200000000, which 32-bit
// arithmetic would wrap to 0, so the sum has to be made wider.
INSTANTIATE_TEST_SUITE_P(Geometry, FatBootSectorCase,
    ::testing::Values(BootCase{"sound", Type::Fat16, 512, nullptr, true},
        BootCase{"short jump without nop", Type::Fat16, 512, [](auto& b) { b[2] = 0x00; }, false},
        BootCase{"near jump", Type::Fat16, 512, [](auto& b) { b[0] = 0xE9; b[2] = 0x00; }, true},
        BootCase{"no signature", Type::Fat16, 512, [](auto& b) { b[511] = 0; }, false},
        BootCase{"bytes per sector 500", Type::Fat16, 512, [](auto& b) { B::putLE16(b, 11, 500); }, false},
        BootCase{"sectors per cluster 0", Type::Fat16, 512, [](auto& b) { b[13] = 0; }, false},
        BootCase{"sectors per cluster 3", Type::Fat16, 512, [](auto& b) { b[13] = 3; }, false},
        BootCase{"sectors per cluster 6", Type::Fat16, 512, [](auto& b) { b[13] = 6; }, false},
        BootCase{"sectors per cluster 1", Type::Fat16, 512, [](auto& b) { b[13] = 1; }, true},
        BootCase{"64 KiB clusters", Type::Fat16, 512, [](auto& b) { b[13] = 128; }, true},
        BootCase{"clusters over 64 KiB", Type::Fat16, 4096, [](auto& b) { b[13] = 32; }, false},
        BootCase{"one FAT", Type::Fat16, 512, [](auto& b) { b[16] = 1; }, false},
        BootCase{"FAT of no sectors", Type::Fat16, 512, [](auto& b) { B::putLE16(b, 22, 0); }, false},
        BootCase{"data area past the volume", Type::Fat16, 512, [](auto& b) { B::putLE32(b, 32, 100); }, false},
        BootCase{"FATs past 32 bits", Type::Fat32, 512, [](auto& b) { B::putLE32(b, 36, 0xFFFFFFF0); }, false},
        BootCase{"FAT32 root cluster 0", Type::Fat32, 512, [](auto& b) { B::putLE32(b, 44, 0); }, false},
        BootCase{"FAT32 root cluster past the volume", Type::Fat32, 512,
            [](auto& b) { B::putLE32(b, 44, 0x0FFFFFF0); }, false}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest takes only letters, digits and underscores in a test name. The cast is needed
        // because isalnum is undefined for a negative char.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FatGeometry, TakesTheLayoutInSectorsOfTheMedium)
{
    std::vector<uint8_t> boot = bootOf(Type::Fat16);
    std::optional<FatGeometry> g = FatGeometry::fromBootSector(boot, Type::Fat16, 512, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->sectorsPerCluster, 4u);
    EXPECT_EQ(g->rootDirectoryStart, 4u + 2 * 32);
    EXPECT_EQ(g->rootDirectorySectors, 512u * 32 / 512);
    EXPECT_EQ(g->dataStart, 4u + 64 + 32);
    // The data area holds 8,192 clusters, a FAT of 32 sectors entries for 8,190.
    EXPECT_EQ(g->clusterCount, 8190u);
    EXPECT_EQ(g->clusterSector(2), g->dataStart);
    // Cluster numbers start at 2: (5 - 2) * 4 = 12 sectors into the data area.
    EXPECT_EQ(g->clusterSector(5), g->dataStart + 12);

    // On a medium of 4096-byte sectors the root entries take a quarter of the sectors.
    g = FatGeometry::fromBootSector(boot, Type::Fat16, 4096, 0);
    ASSERT_TRUE(g);
    // 512 entries of 32 bytes are 16,384 bytes, which is 4 sectors of 4096. The divisor is the
    // sector size passed in.
    EXPECT_EQ(g->rootDirectorySectors, 4u);
}

TEST(FatGeometry, Fat32TakesTheWideFatSizeAndTheVolumeBoundsTheClusters)
{
    std::vector<uint8_t> boot = bootOf(Type::Fat32);
    // 70,000 does not fit in 16 bits, so only the 32-bit field at byte 36 can give it.
    B::putLE32(boot, 36, 70'000);
    B::putLE32(boot, 44, 2);
    std::optional<FatGeometry> g = FatGeometry::fromBootSector(boot, Type::Fat32, 512, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->fatSectors, 70'000u);
    EXPECT_EQ(g->rootDirectorySectors, 0u);
    // The result is 226,720. Here the volume is the limit, as 70,000 FAT sectors have room for far
    // more entries.
    EXPECT_EQ(g->clusterCount, (1'953'792u - 32 - 140'000) / 8);
    // A medium shorter than the boot sector says holds fewer clusters.
    g = FatGeometry::fromBootSector(boot, Type::Fat32, 512, 32 + 140'000 + 8 * 100);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->clusterCount, 100u);
}

TEST(FatGeometry, EntriesByTheType)
{
    // FAT12 clusters 3 and 4 share bytes 4 to 6: 3 is the high 12 bits at byte 4, 4 the
    // low 12 bits at byte 6.
    const uint8_t fat12[] = {0xF8, 0xFF, 0xFF, 0x00, 0x40, 0x00, 0x05, 0xF0, 0xFF};
    // The offset is cluster * 3 / 2 rounded down, and two bytes are read from there,
    // little-endian. Cluster 3 is odd: 0x0040 shifted right by four bits is 0x004. Cluster 4 is
    // even: 0xF005 keeps its low 12 bits, 0x005. Cluster 5 shares byte 7 with it: 0xFFF0 shifted
    // is 0xFFF.
    EXPECT_EQ(FatGeometry::entryOffset(Type::Fat12, 3), 4u);
    EXPECT_EQ(FatGeometry::entryValue(Type::Fat12, fat12 + 4, 3), 0x004u);
    EXPECT_EQ(FatGeometry::entryOffset(Type::Fat12, 4), 6u);
    EXPECT_EQ(FatGeometry::entryValue(Type::Fat12, fat12 + 6, 4), 0x005u);
    EXPECT_EQ(FatGeometry::entryValue(Type::Fat12, fat12 + 7, 5), 0xFFFu);
    const uint8_t fat32[] = {0x06, 0x00, 0x00, 0xF0};
    // The stored value is 0xF0000006; the top four bits are reserved in FAT32 and must be masked
    // off before the value is used as a cluster.
    EXPECT_EQ(FatGeometry::entryValue(Type::Fat32, fat32, 9), 6u);
    EXPECT_EQ(FatGeometry::entryOffset(Type::Fat16, 100), 200u);
}

// The name needs at least 11 bytes, as exactly 11 are copied whatever they hold; this lets a test
// pass zero bytes.
std::vector<uint8_t> entryBytes(const char* name11, uint8_t attributes)
{
    std::vector<uint8_t> e(32, 0);
    std::memcpy(e.data(), name11, 11);
    e[11] = attributes;
    return e;
}

struct KindCase {
    uint8_t attributes;
    FatDirectoryEntry::Kind kind;
};

class FatEntryKind : public ::testing::TestWithParam<KindCase> {};

// Whatever the archive, read-only and hidden bits say, the directory bit makes a folder.
TEST_P(FatEntryKind, FromTheAttributes)
{
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("NAME    EXT", GetParam().attributes)).kind(), GetParam().kind);
}

using Kind = FatDirectoryEntry::Kind;
// The system bit 0x04 outweighs the directory bit: 0x12 is a folder, 0x16 is not. Likewise 0x24
// makes no node although 0x20 is a file. 0x08 marks a volume label and 0x0F a long-name entry.
INSTANTIATE_TEST_SUITE_P(Attributes, FatEntryKind,
    ::testing::Values(KindCase{0x20, Kind::File}, KindCase{0x00, Kind::File}, KindCase{0x01, Kind::File},
        KindCase{0x21, Kind::File}, KindCase{0x22, Kind::File}, KindCase{0x10, Kind::Folder},
        KindCase{0x30, Kind::Folder}, KindCase{0x12, Kind::Folder}, KindCase{0x24, Kind::NoNode},
        KindCase{0x08, Kind::NoNode}, KindCase{0x0F, Kind::NoNode}, KindCase{0x16, Kind::NoNode},
        KindCase{0x40, Kind::NoNode}));

TEST(FatDirectoryEntry, EndsAndDots)
{
    // A first byte of 0 ends the directory even though the attributes say file, so the name is
    // tested before them.
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("\0\0\0\0\0\0\0\0\0\0\0", 0x20)).kind(), Kind::End);
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes(".          ", 0x10)).kind(), Kind::Dots);
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("..         ", 0x10)).kind(), Kind::Dots);
    // A leading dot alone is not enough to make a dot entry.
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes(".PROFILE   ", 0x20)).kind(), Kind::File);
}

TEST(FatDirectoryEntry, NamesKeepTheirPadding)
{
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("README  TXT", 0x20)).nodeName(false), u"README  .TXT");
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("PHOTOS     ", 0x10)).nodeName(true), u"PHOTOS  ");
    FatDirectoryEntry deleted = FatDirectoryEntry::read(entryBytes("\xE5OTES   TXT", 0x20));
    EXPECT_TRUE(deleted.deleted());
    // The deletion mark has overwritten the first character, so a space stands in its place.
    EXPECT_EQ(deleted.nodeName(false), u" OTES   .TXT");
    // 0x05 stands for a first byte 0xE5, which as code page 437 is sigma.
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("\x05" "BC     TXT", 0x20)).nodeName(false), u"\u03C3BC     .TXT");
    // Valid UTF-8 is taken as it is; other bytes as code page 437, part by part.
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("CAF\xC3\x89   TXT", 0x20)).nodeName(false), u"CAF\u00C9   .TXT");
    // Byte 0x90 alone is not valid UTF-8, and code page 437 has the same letter there. The name
    // keeps four spaces, not three, since the letter took one byte instead of two.
    EXPECT_EQ(FatDirectoryEntry::read(entryBytes("CAF\x90    TXT", 0x20)).nodeName(false), u"CAF\u00C9    .TXT");
}

TEST(FatDirectoryEntry, ClustersAndDates)
{
    std::vector<uint8_t> e = entryBytes("A       BIN", 0x20);
    B::putLE16(e, 14, 0x1234);
    B::putLE16(e, 16, 0x5678);
    B::putLE16(e, 20, 0x0001);
    B::putLE16(e, 24, 0x4321);
    B::putLE16(e, 26, 0x0005);
    B::putLE32(e, 28, 10'000);
    FatDirectoryEntry entry = FatDirectoryEntry::read(e);
    // The flag says whether the high word at byte 20 counts: 0x0001 and 0x0005 give 0x10005 with
    // it and 5 without.
    EXPECT_EQ(entry.firstCluster(true), 0x10005u);
    EXPECT_EQ(entry.firstCluster(false), 5u);
    EXPECT_EQ(entry.createDate, 0x5678);
    EXPECT_EQ(entry.createTime, 0x1234);
    EXPECT_EQ(entry.writeDate, 0x4321);
    EXPECT_EQ(entry.fileSize, 10'000u);
}

} // namespace
