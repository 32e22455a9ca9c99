/*
 * Builds disk images with MBR, GPT and Apple partition maps, then has independent partition tools
 * and a reader of HFS+ volumes confirm them. A test adds partitions, calls build to write the
 * file, and uses the returned layout as the expected positions for both the tools' printed output
 * and the bytes on disk. Tests that depend on external programs skip when those are not installed;
 * the one for 4096-byte sectors checks bytes only.
 */
#include "ByteReaders.h"
#include "DiskImageBuilder.h"
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "HfsImageReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

HfsImageBuilder volume(const std::string& name)
{
    HfsImageBuilder b;
    b.setVolumeName(name);
    b.addFile(HfsImageBuilder::root, "inside.txt", {'o', 'k'});
    return b;
}

// The root folder's name of the HFS+ volume at a partition of the disk image.
std::string volumeNameAt(const std::vector<uint8_t>& disk, const DiskPartitionLayout& p, uint32_t sectorSize)
{
    // The layout counts in sectors and the reader in bytes, so the caller must pass the sector
    // size the disk was built with.
    HfsImageReader reader(disk, p.start * sectorSize, p.sectors * sectorSize);
    // A volume passes only if both ways of opening it succeed. The bracketed results match no
    // volume name used here, so a failed comparison also shows the reason.
    if (!reader.open() || !reader.open(true))
        return "(unreadable)";
    std::vector<HfsImageReader::CatalogRecord> records = reader.leafRecords();
    // HFS+ sorts catalog records by parent ID, and the root folder has the lowest one, so the
    // first leaf record carries the volume's name.
    return records.empty() ? "(empty)" : records.front().name;
}

TEST(DiskImageBuilder, MbrWithLogicalPartitionsIsAcceptedBySfdisk)
{
    if (!ExternalTool::allAvailable({"sfdisk", "mkfs.fat"}))
        GTEST_SKIP() << "sfdisk (fdisk) and mkfs.fat (dosfstools) are needed";
    TempDir dir;
    std::string fat = dir.file("fat.img");
    // mkfs.fat counts 1024-byte blocks: 8192 of them make 16384 sectors of 512, the size given to
    // the FAT partition below.
    ASSERT_TRUE(ExternalTool::run({"mkfs.fat", "-C", "-n", "DOSVOL", fat, "8192"}).ok());

    DiskImageBuilder d(PartitionScheme::Mbr, 131072);
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .hfs = volume("First")});
    d.add({.kind = PartitionKind::Fat16, .sectors = 16384, .file = fat});
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .logical = true, .hfs = volume("Logical One")});
    d.add({.kind = PartitionKind::HfsX, .sectors = 20480, .logical = true, .hfs = volume("Logical Two")});
    std::string path = dir.file("mbr.img");
    DiskImageLayout layout = d.build(path);

    ExternalTool::Result dump = ExternalTool::run({"sfdisk", "-d", path});
    ASSERT_TRUE(dump.ok()) << dump.err;
    // sfdisk right-aligns these numbers in 12 columns, so the expected text is padded the same
    // way: a start of 2048 gets eight spaces. Start and size are matched as one string so that
    // both must belong to the same line.
    for (const DiskPartitionLayout& p : layout.partitions)
        EXPECT_NE(dump.out.find("start=" + std::string(12 - std::to_string(p.start).size(), ' ') + std::to_string(p.start)
                      + ", size=" + std::string(12 - std::to_string(p.sectors).size(), ' ') + std::to_string(p.sectors)),
            std::string::npos)
            << dump.out;
    // Type 5 is the extended partition that holds the logical ones. It was never added by hand, so
    // the builder has to create it.
    EXPECT_NE(dump.out.find("type=5"), std::string::npos) << dump.out;
    // MBR reserves numbers 1 to 4 for primary partitions, so the logical ones count from 5
    // although only two primaries were added.
    EXPECT_EQ(layout.partitions[2].number, 5u);
    EXPECT_EQ(layout.partitions[3].number, 6u);
    // The extended partition opens with a boot record of its own, so the first logical volume
    // cannot start at its very first sector.
    EXPECT_EQ(layout.partitions[2].start, layout.extendedStart + 2048);

    std::vector<uint8_t> disk = FixtureFiles::readAll(path);
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[0], 512), "First");
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[2], 512), "Logical One");
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[3], 512), "Logical Two");
    const uint8_t* boot = disk.data() + layout.partitions[1].start * 512;
    EXPECT_EQ(readLE16(boot + 510), 0xAA55) << "the FAT volume lies at its partition";
    // The volume label of a FAT16 boot sector starts at byte 43 and is padded with spaces to 11
    // bytes, so only the name's six are compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(boot) + 43, 6), "DOSVOL");
    ASSERT_TRUE(layout.partitions[0].hfs);
    EXPECT_EQ(layout.partitions[0].hfs->volumeOffset, layout.partitions[0].start * 512);
}

TEST(DiskImageBuilder, GptWithAnEmptyEntryIsAcceptedBySgdisk)
{
    if (!ExternalTool::allAvailable({"sgdisk", "sfdisk"}))
        GTEST_SKIP() << "sgdisk (gdisk) and sfdisk (fdisk) are needed";
    DiskImageBuilder d(PartitionScheme::Gpt, 131072);
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .name = "Mac HD", .hfs = volume("Alpha")});
    // Asking for number 3 leaves entry 2 unused. From here on a partition's place in the layout
    // differs from its number: partitions[2] is entry 4.
    d.add({.kind = PartitionKind::Fat32, .sectors = 10240, .name = "Data", .number = 3});
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .number = 4, .hfs = volume("After The Gap")});
    TempDir dir;
    std::string path = dir.file("gpt.img");
    DiskImageLayout layout = d.build(path);

    ExternalTool::Result print = ExternalTool::run({"sgdisk", "-p", path});
    ASSERT_TRUE(print.ok()) << print.err;
    EXPECT_NE(print.out.find("Mac HD"), std::string::npos) << print.out;
    ExternalTool::Result verify = ExternalTool::run({"sgdisk", "-v", path});
    EXPECT_NE(verify.out.find("No problems found"), std::string::npos) << verify.out;
    ExternalTool::Result dump = ExternalTool::run({"sfdisk", "-d", path});
    ASSERT_TRUE(dump.ok());
    EXPECT_EQ(dump.out.find("gpt.img2 :"), std::string::npos) << "entry 2 stays empty";
    // The seven spaces fill sfdisk's 12 columns only for a start of five digits, so a layout that
    // moves this partition much would need other padding.
    EXPECT_NE(dump.out.find("gpt.img4 : start=       " + std::to_string(layout.partitions[2].start)), std::string::npos)
        << dump.out;
    // This is the partition type GUID of HFS+.
    EXPECT_NE(dump.out.find("48465300-0000-11AA-AA11-00306543ECAC"), std::string::npos);

    std::vector<uint8_t> disk = FixtureFiles::readAll(path);
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[0], 512), "Alpha");
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[2], 512), "After The Gap");
}

TEST(DiskImageBuilder, AppleMapIsAcceptedByParted)
{
    if (!ExternalTool::allAvailable({"parted"}))
        GTEST_SKIP() << "parted is needed";
    DiskImageBuilder d(PartitionScheme::Apm, 131072);
    d.add({.kind = PartitionKind::Hfs, .sectors = 20480, .name = "Macintosh HD", .hfs = volume("Mac")});
    d.add({.kind = PartitionKind::HfsX, .sectors = 20480, .name = "Case", .hfs = volume("Sensitive")});
    d.add({.kind = PartitionKind::Fat32, .sectors = 8192, .name = "Stick"});
    TempDir dir;
    std::string path = dir.file("apm.img");
    DiskImageLayout layout = d.build(path);

    // Sectors are requested as the unit so that the starts are printed as plain numbers with an
    // "s" behind them, as the loop below expects.
    ExternalTool::Result print = ExternalTool::run({"parted", "-s", path, "unit", "s", "print"});
    ASSERT_TRUE(print.ok()) << print.err;
    EXPECT_NE(print.out.find("Partition Table: mac"), std::string::npos) << print.out;
    for (const DiskPartitionLayout& p : layout.partitions)
        EXPECT_NE(print.out.find(std::to_string(p.start) + "s"), std::string::npos) << print.out;
    EXPECT_NE(print.out.find("Macintosh HD"), std::string::npos) << print.out;

    std::vector<uint8_t> disk = FixtureFiles::readAll(path);
    // Block 1 holds the first map entry, whose bytes 4 to 7 give the number of entries: three
    // partitions and the map itself.
    EXPECT_EQ(readBE32(disk.data() + 512 + 4), 4u) << "map entries, the map's own included";
    // The map describes itself in block 1, so the second partition's entry is in block 3 and the
    // third's in block 4. The type name starts at byte 48 and ends at a zero byte, where the
    // string stops.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.data()) + 3 * 512 + 48), "Apple_HFSX");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.data()) + 4 * 512 + 48), "DOS_FAT_32");
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[0], 512), "Mac");
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[1], 512), "Sensitive");
}

TEST(DiskImageBuilder, AppleMapOn4096ByteSectors)
{
    // 16384 sectors of 4096 bytes make 64 MiB, the same disk size as in the tests above.
    DiskImageBuilder d(PartitionScheme::Apm, 16384, 4096);
    d.add({.kind = PartitionKind::Hfs, .sectors = 4096, .name = "Big", .hfs = volume("Four K")});
    TempDir dir;
    std::string path = dir.file("apm4k.img");
    DiskImageLayout layout = d.build(path);
    std::vector<uint8_t> disk = FixtureFiles::readAll(path);
    EXPECT_EQ(readBE16(disk.data() + 2), 4096);
    // Map entries are one sector apart, so the first partition's is at byte 8192 here instead of
    // 1024. The value is the letters "PM" that open each entry.
    EXPECT_EQ(readBE16(disk.data() + 2 * 4096), 0x504D);
    EXPECT_EQ(readBE32(disk.data() + 2 * 4096 + 8), layout.partitions[0].start);
    EXPECT_EQ(volumeNameAt(disk, layout.partitions[0], 4096), "Four K");
    // The larger sector size is refused for GPT already in the constructor.
    EXPECT_THROW(DiskImageBuilder(PartitionScheme::Gpt, 16384, 4096), std::invalid_argument);
}

} // namespace
