/*
 * Feeds LinuxMediaRegistry made-up sysfs trees and compares the media it reports, in places down
 * to whole dictionaries. A medium carries a chain of property dictionaries: its own first, then
 * its disk's if it is a partition, then that of the device if one is known. The tests build or
 * damage a FakeSystemTree, call media() and look at the status and the ordered list. Content names
 * are checked without a tree, by calling MediaPropertyLists directly. The last test reads the real
 * machine, where just the shape of the answer can be foretold.
 */
#include "FakeSystemTree.h"
#include "LinuxMediaRegistry.h"
#include "MediaPropertyLists.h"
#include "SampleMachine.h"
#include "ValuePrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

// One expected medium in flat form, which expectedMedium turns into the dictionary the registry
// should give. A disk names itself as wholeDisk; a partition names the disk it lies on.
struct MediumRow {
    const char* name;
    const char* wholeDisk;
    uint32_t major, minor;
    // In bytes. The rows write it as sectors times 512, also for the NVMe disk with its block size
    // of 4096, because sysfs counts sizes in 512-byte sectors whatever the block size is.
    uint64_t size;
    uint32_t blockSize;
    const char* content;
    // Separate facts: the loop device is ejectable but not removable, and the disk sdc is
    // removable but not writable.
    bool writable, removable, ejectable;
    const char* icon;
    uint32_t partitionId; // 0: a disk
};

// Builds the whole dictionary, not just chosen keys, so a key the registry adds or drops makes the
// comparison fail as well as a wrong value.
DictRef expectedMedium(const MediumRow& r)
{
    auto d = Dict::make({
        {"BSD Name", r.name},
        {"BSD Major", Value::unsignedInteger(r.major)},
        {"BSD Minor", Value::unsignedInteger(r.minor)},
        {"Whole Disk BSD Name", r.wholeDisk},
        {"Size", Value::unsignedInteger(r.size)},
        {"Preferred Block Size", Value::unsignedInteger(r.blockSize)},
        {"Content", r.content},
        {"Whole", Value::boolean(r.partitionId == 0)},
        {"Writable", Value::boolean(r.writable)},
        {"Removable", Value::boolean(r.removable)},
        {"Ejectable", Value::boolean(r.ejectable)},
        {"IOMediaIcon", Dict::make({{"CFBundleIdentifier", "vyn.storage-icons"}, {"IOBundleResourceFile", r.icon}})},
    });
    // A disk must have no Partition ID key at all. Setting it to 0 would make the dictionaries
    // differ.
    if (r.partitionId)
        d->setObject(Value::unsignedInteger(r.partitionId), "Partition ID");
    return d;
}

DictRef protocol(const char* interconnect, const char* location)
{
    return Dict::make({{"Physical Interconnect", interconnect}, {"Physical Interconnect Location", location}});
}

// Indexes an answer by name so that a test need not know positions in the list. If a name came
// twice, the later medium would replace the earlier one.
std::map<std::string, MediaRegistry::Medium> byName(const MediaRegistry::Answer& answer)
{
    std::map<std::string, MediaRegistry::Medium> m;
    for (const auto& medium : answer.media)
        m[medium.bsdName] = medium;
    return m;
}

class LinuxMediaRegistryTest : public ::testing::Test {
protected:
    FakeSystemTree tree;
};

TEST_F(LinuxMediaRegistryTest, SampleMachineGivesEveryMediumItsPropertyList)
{
    // Fills the tree with disks, partitions and also devices that must be left out of the answer,
    // such as an empty optical drive's sr0.
    SampleMachine::build(tree);
    // clang-format off
    const MediumRow rows[] = {
        {"loop0", "loop0", 7, 0, 204800ull * 512, 512, "GUID_partition_scheme", true, false, true, "Virtual.svg", 0},
        {"loop0p1", "loop0", 259, 2, 200704ull * 512, 512, "48465300-0000-11AA-AA11-00306543ECAC", true, false, true, "Virtual.svg", 1},
        {"sda", "sda", 8, 0, 976773168ull * 512, 512, "GUID_partition_scheme", true, false, false, "Internal.svg", 0},
        {"sda1", "sda", 8, 1, 409600ull * 512, 512, "48465300-0000-11AA-AA11-00306543ECAC", true, false, false, "Internal.svg", 1},
        {"sda2", "sda", 8, 2, 204800ull * 512, 512, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", true, false, false, "Internal.svg", 2},
        {"sda3", "sda", 8, 3, 976150000ull * 512, 512, "0FC63DAF-8483-4772-8E79-3D69D8477DE4", true, false, false, "Internal.svg", 3},
        {"sdb", "sdb", 8, 16, 15633408ull * 512, 512, "FDisk_partition_scheme", true, true, true, "Removable.svg", 0},
        {"sdb1", "sdb", 8, 17, 15631360ull * 512, 512, "DOS_FAT_32", true, true, true, "Removable.svg", 1},
        {"sdc", "sdc", 8, 32, 3862528ull * 512, 512, "", false, true, true, "Removable.svg", 0},
        {"mmcblk0", "mmcblk0", 179, 0, 62333952ull * 512, 512, "FDisk_partition_scheme", true, true, true, "Removable.svg", 0},
        {"mmcblk0p1", "mmcblk0", 179, 1, 62325760ull * 512, 512, "DOS_FAT_32", true, true, true, "Removable.svg", 1},
        {"mmcblk1", "mmcblk1", 179, 8, 3911680ull * 512, 512, "", true, true, true, "Removable.svg", 0},
        {"dm-0", "dm-0", 253, 0, 41943040ull * 512, 512, "", true, false, false, "Virtual.svg", 0},
        {"nvme0n1", "nvme0n1", 259, 0, 2000409264ull * 512, 4096, "", true, false, false, "Internal.svg", 0},
        {"nvme0n1p1", "nvme0n1", 259, 1, 2000400000ull * 512, 4096, "", true, false, false, "Internal.svg", 1},
    };
    // clang-format on
    std::map<std::string, DictRef> devices = {
        {"loop0", Dict::make({{"Protocol Characteristics", protocol("Virtual Interface", "Internal")},
                      {"Device Characteristics", Dict::make({{"Product Name", "mac-disk.img"}})}})},
        {"sda", Dict::make({{"Protocol Characteristics", protocol("SATA", "Internal")},
                    {"Device Characteristics",
                        Dict::make({{"Vendor Name", "ATA"}, {"Product Name", "Kestrel SSD 500GB"},
                            {"Product Revision Level", "RVT02B6Q"}, {"Serial Number", "KS500A0001"}})}})},
        {"sdb", Dict::make({{"Protocol Characteristics", protocol("USB", "External")},
                    {"Device Characteristics",
                        Dict::make({{"Vendor Name", "Wren"}, {"Product Name", "Pocket Drive"},
                            {"Product Revision Level", "1.00"}, {"Serial Number", "4C530001230101"}})},
                    {"Vendor Identification", "Wren"}, {"Product Identification", "Pocket Drive"},
                    {"Product Revision Level", "1.00"}})},
        {"sdc", Dict::make({{"Protocol Characteristics", protocol("USB", "External")},
                    {"Device Characteristics",
                        Dict::make({{"Vendor Name", "Generic-"}, {"Product Name", "Card Reader"},
                            {"Product Revision Level", "1.00"}})},
                    {"Vendor Identification", "Generic-"}, {"Product Identification", "Card Reader"},
                    {"Product Revision Level", "1.00"}})},
        {"mmcblk0", Dict::make({{"Protocol Characteristics", protocol("Secure Digital", "Internal")},
                        {"Device Characteristics",
                            Dict::make({{"Product Name", "SD32G"}, {"Serial Number", "0x1234abcd"}})}})},
        {"mmcblk1", Dict::make({{"Protocol Characteristics", protocol("Secure Digital", "Internal")},
                        {"Device Characteristics", Dict::make({{"Product Name", "SD02G"}})}})},
        {"dm-0", Dict::make({{"Protocol Characteristics", protocol("Virtual Interface", "Internal")},
                     {"Device Characteristics", Dict::make({{"Product Name", "vg-data"}})}})},
        {"nvme0n1", Dict::make({{"Protocol Characteristics", protocol("PCI-Express", "Internal")},
                        {"Device Characteristics",
                            Dict::make({{"Product Name", "Falcon NVMe 1TB"}, {"Product Revision Level", "1.2.3"},
                                {"Serial Number", "FN1T0001"}})}})},
    };

    // The tree's root stands in for "/", so no device of the machine running the test can get into
    // the list.
    auto answer = LinuxMediaRegistry(tree.root()).media();
    ASSERT_EQ(answer.status, 0);
    // Must stop the test on a mismatch, since the loop below indexes answer.media by row number.
    ASSERT_EQ(answer.media.size(), std::size(rows)) << "loop1, zram0 and sr0 are no media";
    // Keeps the expected dictionary of rows already seen, so that a partition can be compared with
    // its disk's. This relies on the rows listing a disk before its partitions.
    std::map<std::string, DictRef> ownByName;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const MediumRow& row = rows[i];
        const auto& m = answer.media[i];
        SCOPED_TRACE(row.name);
        // A partition's own number does not place it: loop0p1 is 259:2 but comes straight after
        // loop0 at 7:0, ahead of sda at 8:0. Among the disks, 179:0 comes before 179:8, then
        // 253:0, then 259:0.
        ASSERT_EQ(m.bsdName, row.name) << "disks by device number, each followed by its partitions";
        EXPECT_EQ(m.wholeDisk, row.wholeDisk);
        EXPECT_EQ(m.major, row.major);
        EXPECT_EQ(m.minor, row.minor);
        ownByName[row.name] = expectedMedium(row);
        bool partition = row.partitionId != 0;
        // A partition has itself, its disk and the device; a disk has just itself and the device.
        // Checked before the indexing below.
        ASSERT_EQ(m.properties.size(), partition ? 3u : 2u);
        // Wrapped in Value to compare contents. The expected dictionary is a separate object, so
        // comparing the references themselves would not do.
        EXPECT_EQ(Value(m.properties[0]), Value(ownByName[row.name]));
        if (partition) {
            // at() rather than [], so that a disk missing from the map throws instead of comparing
            // against an empty entry.
            EXPECT_EQ(Value(m.properties[1]), Value(ownByName.at(row.wholeDisk))) << "then its disk's own";
        }
        // Looked up by the whole disk, as a partition ends its chain with the same device facts as
        // its disk.
        EXPECT_EQ(Value(m.properties.back()), Value(devices.at(row.wholeDisk))) << "then the disk's device";
    }
}

TEST_F(LinuxMediaRegistryTest, EveryCallHandsOutFreshDictionaries)
{
    SampleMachine::build(tree);
    LinuxMediaRegistry registry(tree.root());
    auto first = registry.media();
    // Edits the answer in place, as a caller may. If the registry kept and reused its
    // dictionaries, the second answer would show "edited".
    first.media[0].properties[0]->setObject("edited", "Content");
    auto second = registry.media();
    EXPECT_EQ(second.media[0].properties[0]->stringForKey("Content"), "GUID_partition_scheme");
    auto sda = byName(second).at("sda1");
    // Compares the references, not the contents, which are equal here. With one shared object, a
    // change made through the partition would also show up in the disk.
    EXPECT_NE(sda.properties[1], byName(second).at("sda").properties[0]) << "a partition's copy of its disk is its own";
}

TEST_F(LinuxMediaRegistryTest, DoubtfulSysfsFactsAreBoundedOrLeftOut)
{
    // One sysfs attribute is set to a doubtful value per row. A bad size, device number or hidden
    // flag drops the disk, while a bad block size falls back to 512 and keeps it.
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        bool listed;
        uint32_t blockSize;
    } cases[] = {
        {"size not a number", "size", "12ab", false, 0},
        {"size whose byte count overflows", "size", "36028797018963968", false, 0},
        {"size zero (no medium)", "size", "0", false, 0},
        {"block size not a power of two", "queue/logical_block_size", "3000", true, 512},
        {"block size too large", "queue/logical_block_size", "131072", true, 512},
        {"block size zero", "queue/logical_block_size", "0", true, 512},
        {"block size 4096", "queue/logical_block_size", "4096", true, 4096},
        {"hidden namespace", "hidden", "1", false, 0},
        {"device number unreadable", "dev", "8-0", false, 0},
        {"read-only flag missing", "ro", "", true, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for each row, so that one row's bad value cannot reach the next.
        FakeSystemTree t;
        t.addDisk({.name = "sda", .dev = "8:0", .sectors = 2048,
            .devicePath = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0"});
        // This row is about a file that is absent, which is not the same as an empty one, so its
        // text goes unused.
        if (std::string(c.file) == "ro")
            std::filesystem::remove(t.deviceFolder("sda") + "/ro");
        else
            t.setAttribute("sda", c.file, c.text);
        auto answer = LinuxMediaRegistry(t.root()).media();
        // A disk that is left out gives an empty list, not a crash or a half-filled medium.
        ASSERT_EQ(answer.media.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(answer.media[0].properties[0]->uint64ForKey("Preferred Block Size"), c.blockSize);
            if (std::string(c.file) == "ro") {
                EXPECT_FALSE(answer.media[0].properties[0]->boolForKey("Writable", true)) << "unknown: not writable";
            }
        }
    }
}

TEST_F(LinuxMediaRegistryTest, OnlyLinksInsideTheTreeAndPartitionsInsideAListedDiskCount)
{
    // The one disk that counts. It shows that the bad entries added below do not take good ones
    // with them.
    tree.addDisk({.name = "sda", .dev = "8:0", .sectors = 4096,
        .devicePath = "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0"});
    tree.addPartition("sda", "sda1", "8:1", 1, 2048);
    // A link out of the tree would describe the machine running the test.
    std::filesystem::create_symlink("/sys/class/block/vda", std::filesystem::path(tree.root()) / "sys/class/block/vdz");
    // A loop device that lost its backing file takes its partitions with it.
    tree.addDisk({.name = "loop3", .dev = "7:3", .sectors = 4096});
    // The loop folder has an offset but names no backing file, so the device has nothing behind it
    // even though its size is not zero.
    tree.setAttribute("loop3", "loop/offset", "0");
    // Has a valid number and size of its own. Judged alone it would pass, so it has to be dropped
    // because its disk is not listed.
    tree.addPartition("loop3", "loop3p1", "259:9", 1, 2048);

    auto answer = LinuxMediaRegistry(tree.root()).media();
    // Just sda and sda1 remain: vdz leads out of the tree, and loop3 and its partition are gone.
    ASSERT_EQ(answer.media.size(), 2u);
    EXPECT_EQ(answer.media[0].bsdName, "sda");
    EXPECT_EQ(answer.media[1].bsdName, "sda1");
    EXPECT_EQ(answer.media[1].wholeDisk, "sda");
}

// With no udev data, the path is searched for signs of the bus. The USB and SATA paths start with
// a PCI address and hold host and target parts as the SCSI path does, so the more telling part
// must win. In the same way the NVMe path starts with "virtual" but must not be taken for a
// virtual interface.
TEST_F(LinuxMediaRegistryTest, WithoutUdevTheBusComesFromTheDevicePath)
{
    struct Case {
        const char* devicePath;
        bool blockFolder;
        const char* interconnect;
    } cases[] = {
        {"pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host4/target4:0:0/4:0:0:0", true, "USB"},
        {"pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0", true, "SATA"},
        {"pci0000:00/0000:00:10.0/host0/target0:0:1/0:0:1:0", true, "SCSI"},
        {"virtual/nvme-subsystem/nvme-subsys0", false, "PCI-Express"},
        {"pci0000:00/0000:00:02.0/virtio1", true, "Virtual Interface"}, // its vendor file holds a PCI id
        {"platform/soc/fe340000.mmc/mmc_host/mmc2/mmc2:0001", true, "Secure Digital"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.devicePath);
        FakeSystemTree t;
        t.addDisk({.name = "xda", .dev = "8:0", .sectors = 2048, .devicePath = c.devicePath, .blockFolder = c.blockFolder});
        // The trailing spaces in "Acme    " are padding of the kind SCSI vendor fields have, and
        // must be trimmed. The virtio row gets a number instead, which must not be shown as a
        // name.
        t.setAttribute("xda", "device/vendor", std::string(c.interconnect) == "Virtual Interface" ? "0x1af4" : "Acme    ");
        auto answer = LinuxMediaRegistry(t.root()).media();
        ASSERT_EQ(answer.media.size(), 1u);
        // The device's dictionary ends the chain. Were there none, this would be the medium's own,
        // and the protocol check below would fail.
        auto device = answer.media[0].properties.back();
        auto protocol = device->objectForKey("Protocol Characteristics").dict();
        ASSERT_TRUE(protocol);
        EXPECT_EQ(protocol->stringForKey("Physical Interconnect"), c.interconnect);
        auto characteristics = device->objectForKey("Device Characteristics").dict();
        if (std::string(c.interconnect) == "Virtual Interface") {
            // The vendor is the one characteristic this tree supplies. Once it is refused nothing
            // is left, and the dictionary is then absent rather than empty.
            EXPECT_FALSE(characteristics) << "a numeric id is no vendor name";
        } else {
            ASSERT_TRUE(characteristics);
            EXPECT_EQ(characteristics->stringForKey("Vendor Name"), "Acme");
        }
    }
}

// The path matches no known bus and no vendor or model is set. The disk is still listed, but
// without a guessed or empty device dictionary at its end.
TEST_F(LinuxMediaRegistryTest, UnknownDeviceGivesNoDeviceDictionary)
{
    tree.addDisk({.name = "xda", .dev = "240:0", .sectors = 2048, .devicePath = "platform/odd-controller"});
    auto answer = LinuxMediaRegistry(tree.root()).media();
    ASSERT_EQ(answer.media.size(), 1u);
    EXPECT_EQ(answer.media[0].properties.size(), 1u) << "the chain ends at the medium";
    EXPECT_EQ(answer.media[0].properties[0]->stringForKey("BSD Name"), "xda");
}

TEST_F(LinuxMediaRegistryTest, ContentNamesFollowTheSchemeAndType)
{
    // A disk is named by its partition table, a partition by its type within the table's scheme.
    // GPT types are upper-cased, DOS types are translated, and names without a translation pass
    // through as they are.
    struct Case {
        bool partition;
        const char* scheme; // partition table type of a disk
        const char* type;
        // Among the DOS types, 0x1c is 0xc with the hidden bit 0x10 set, so both give DOS_FAT_32.
        // 0x1ff does not fit in one byte and must not be cut down to 0xff. "0x" has no digits and
        // "fat" is no number, so both come back unchanged, as does 0xda, which has no name here.
        const char* content;
    } cases[] = {
        {false, "gpt", "", "GUID_partition_scheme"},
        {false, "dos", "", "FDisk_partition_scheme"},
        {false, "mac", "", "Apple_partition_scheme"},
        {false, "atari", "", "atari"},
        {false, "", "", ""},
        {true, "gpt", "48465300-0000-11aa-aa11-00306543ecac", "48465300-0000-11AA-AA11-00306543ECAC"},
        {true, "gpt", "ebd0a0a2-b9e5-4433-87c0-68b6b72699c7", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"},
        {true, "dos", "0x1", "DOS_FAT_16"},
        {true, "dos", "0x6", "DOS_FAT_16"},
        {true, "dos", "0xe", "DOS_FAT_16"},
        {true, "dos", "0xb", "DOS_FAT_32"},
        {true, "dos", "0xc", "DOS_FAT_32"},
        {true, "dos", "0x1c", "DOS_FAT_32"},
        {true, "dos", "0x7", "Windows_NTFS"},
        {true, "dos", "0xaf", "Apple_HFS"},
        {true, "dos", "0x83", "Linux"},
        {true, "dos", "0x5", "DOS_Extended"},
        {true, "dos", "0xda", "0xda"},
        {true, "dos", "0x1ff", "0x1ff"},
        {true, "dos", "0x", "0x"},
        {true, "dos", "fat", "fat"},
        {true, "mac", "Apple_HFS", "Apple_HFS"},
        {true, "", "", ""},
    };
    for (const auto& c : cases) {
        // Filled in by hand, since the name depends on these few fields and needs no tree.
        BlockDevice d;
        d.isPartition = c.partition;
        // The scheme goes into a different field for each kind: the table a partition sits in, or
        // the table a disk carries.
        if (c.partition) {
            d.partitionScheme = c.scheme;
            d.partitionType = c.type;
        } else {
            d.partitionTableType = c.scheme;
        }
        EXPECT_EQ(MediaPropertyLists::contentName(d), c.content) << c.scheme << " " << c.type;
    }
}

TEST_F(LinuxMediaRegistryTest, MissingBlockClassIsAFailedQuery)
{
    // Takes away the whole sys folder, so the block class cannot be read at all. The status must
    // tell this apart from a machine that simply has no media, where the list is empty too.
    std::filesystem::remove_all(std::filesystem::path(tree.root()) / "sys");
    auto answer = LinuxMediaRegistry(tree.root()).media();
    EXPECT_NE(answer.status, 0);
    EXPECT_TRUE(answer.media.empty());
}

// Runs against whatever disks the machine has, possibly none, so it checks rules that hold for any
// medium and no particular values.
TEST(LinuxMediaRegistryOnThisMachine, GivesWellFormedMedia)
{
    if (!std::filesystem::exists("/sys/class/block"))
        GTEST_SKIP() << "no /sys/class/block here";
    auto answer = LinuxMediaRegistry("/").media();
    ASSERT_EQ(answer.status, 0);
    for (const auto& m : answer.media) {
        SCOPED_TRACE(m.bsdName);
        ASSERT_GE(m.properties.size(), 1u);
        // One entry is the least, for a medium whose device is unknown. The upper bound catches a
        // chain that keeps growing.
        ASSERT_LE(m.properties.size(), 5u);
        const Dict& own = *m.properties[0];
        EXPECT_EQ(own.stringForKey("BSD Name"), m.bsdName);
        EXPECT_FALSE(m.wholeDisk.empty());
        EXPECT_GT(own.uint64ForKey("Size"), 0u);
        uint64_t block = own.uint64ForKey("Preferred Block Size");
        // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 3000 &
        // 2999 is 2992.
        EXPECT_TRUE(block >= 512 && block <= 65536 && (block & (block - 1)) == 0);
        auto icon = own.objectForKey("IOMediaIcon").dict();
        ASSERT_TRUE(icon);
        EXPECT_FALSE(icon->stringForKey("IOBundleResourceFile").empty());
        // The key must be there as a string even when nothing is known about the content, in which
        // case it is empty.
        EXPECT_TRUE(own.objectForKey("Content").isString());
    }
}

} // namespace
