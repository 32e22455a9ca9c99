/*
 * Checks the list of drives and mounted volumes that DriveListBuilder assembles from a media
 * registry and a mount table. One fixture runs the Linux registry and mount table over a made-up
 * system tree and compares whole records. The other scripts both sources, so a test can vary one
 * disk, partition or mount at a time. In both, volume contents come from an InMemoryDevice, which
 * has to be filled before the list is built, since the bytes help decide what a volume is listed
 * as. The tests then check the contents of the records, their numbering and which objects the
 * arrays share.
 */
#include "DriveListBuilder.h"
#include "FakeSystemTree.h"
#include "FatBootSectorImage.h"
#include "HfsImageBuilder.h"
#include "InMemoryDevice.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "RecordingController.h"
#include "SampleMachine.h"
#include "TempDir.h"
#include "ValuePrinter.h"

#include "BigEndianBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

using KeyValues = std::vector<std::pair<std::string, Value>>;

Value u(uint64_t n)
{
    return Value::unsignedInteger(n);
}
Value i(int64_t n)
{
    return Value::integer(n);
}
Value yes()
{
    return Value::boolean(true);
}

DictRef dictOf(const KeyValues& keys)
{
    auto d = Dict::make();
    for (const auto& [k, v] : keys)
        d->setObject(v, k);
    return d;
}

// Takes the left side by value, so the shared blocks such as sata can be extended again and again
// without changing. A bare braced list cannot be an operand, which is why single keys are written
// as KeyValues{{...}}.
KeyValues operator+(KeyValues a, const KeyValues& b)
{
    for (const auto& kv : b)
        a.push_back(kv);
    return a;
}

// The record as a value, its disk's children left out (they are checked as objects).
Value withoutChildren(const Value& record)
{
    DictRef d = record.dict();
    // A value that is no dictionary goes back unchanged, so the comparison fails on it instead of
    // dereferencing null.
    if (!d)
        return record;
    // Works on a copy: removing the key from the record itself would empty the drive list before
    // its children are checked further down.
    auto copy = std::make_shared<Dict>(*d);
    copy->removeObjectForKey("Children Volume Array");
    return Value(copy);
}

// The drive list of the sample machine, its devices served from memory.
class SampleMachineDriveList : public ::testing::Test {
protected:
    // Runs before each test body, so the registry and mount table made there from tree.root() find
    // a finished tree.
    void SetUp() override
    {
        SampleMachine::build(tree);
        SampleMachine::serveVolumes(device);
    }

    // Not passed to the builder. The first test asks it at the end whether any alert was raised.
    RecordingController controller;
    InMemoryDevice device;
    FakeSystemTree tree;
    // An existing folder, whose path the records carry as "bundle path". The second test names a
    // missing entry in it instead.
    TempDir icons;
};

TEST_F(SampleMachineDriveList, GivesTheRecordsOfEveryDiskAndMountedVolume)
{
    LinuxMediaRegistry registry(tree.root());
    LinuxMountTable mounts(tree.root());
    DriveListBuilder builder(registry, mounts, icons.path().string());
    DriveList list = builder.initialDriveList();
    const std::string iconPath = icons.path().string();

    // The keys that drives and volumes share. Size counts sectors of 512 bytes whatever the block
    // size: nvme0n1 has 4096-byte blocks, yet its size is 2000409264 * 512 = 1024209543168 bytes.
    // "Whole" is true when the medium names itself as its disk, and the std::string is needed
    // there because comparing two char pointers would compare addresses.
    auto medium = [&](const char* name, const char* disk, uint64_t major, uint64_t minor, uint64_t sectors,
                      uint64_t blockSize, const char* icon) -> KeyValues {
        return {{"Path", std::string("/dev/") + name}, {"BSD Major", u(major)}, {"BSD Minor", u(minor)},
            {"Whole Disk BSD Name", disk}, {"Whole", Value::boolean(std::string(name) == disk)},
            {"Size", u(sectors * 512)}, {"Preferred Block Size", u(blockSize)},
            {"CFBundleIdentifier", "vyn.storage-icons"}, {"IOBundleResourceFile", icon}, {"bundle path", iconPath}};
    };
    // A dash stands where the disk's properties give no value. The SD card has neither Vendor Name
    // nor Product Revision Level, so its model and revision are dashes.
    auto identity = [](const char* model, const char* serial, const char* revision) -> KeyValues {
        return {{"device model", model}, {"device serial", serial}, {"device revision", revision}};
    };
    // Rows are counted through drives and volumes together, each disk followed by its volumes:
    // loop0 is 0, sda 1, sda1 2, sdb 3, sdb1 4. A disk without listed volumes takes just its own
    // row, so dm-0 at 9 is followed by nvme0n1 at 10.
    auto drive = [](int64_t row) -> KeyValues { return {{"WhetherDiskDict", yes()}, {"Volume and Drive Index", i(row)}}; };
    // The child index is fixed at 0 and the total at 1 because no disk of the sample machine has
    // more than one listed volume. DriveListScenario covers disks with several.
    auto mounted = [](const char* name, const char* at, const char* parent, int64_t row) -> KeyValues {
        return {{"WhetherVolume", yes()}, {"Volume Name", name}, {"Mounted Path", at}, {"Parent Drive Path", parent},
            {"Index of child Volume", i(0)}, {"Total Volumes in a disk", i(1)}, {"Volume and Drive Index", i(row)}};
    };
    // FAT volumes have fileSystem 1 and a dash for the journal, while HFS volumes have fileSystem
    // 0 and Yes or No.
    auto fat = [](const char* type) -> KeyValues {
        return {{"Content", type}, {"fileSystem", i(1)}, {"journaled", "-"}, {"HFSVolumeStart", u(0)},
            {"supportFileSystemRecovery", i(1)}};
    };
    // Recovery support is a parameter here since it differs between the two HFS volumes: 1 for the
    // journaled sda1, 0 for nvme0n1p1, which has no journal.
    auto hfs = [](const char* type, const char* journaled, int64_t support) -> KeyValues {
        return {{"Content", type}, {"fileSystem", i(0)}, {"journaled", journaled}, {"HFSVolumeStart", u(0)},
            {"supportFileSystemRecovery", i(support)}};
    };
    const KeyValues sata = {{"Physical Interconnect", "SATA"}, {"Vendor Name", "ATA"},
        {"Product Name", "Kestrel SSD 500GB"}, {"Product Revision Level", "RVT02B6Q"}};
    // The USB disk alone is expected to carry the two Identification keys besides the vendor and
    // product names.
    const KeyValues usb = {{"Physical Interconnect", "USB"}, {"Vendor Name", "Wren"}, {"Product Name", "Pocket Drive"},
        {"Product Revision Level", "1.00"}, {"Vendor Identification", "Wren"},
        {"Product Identification", "Pocket Drive"}};
    auto card = [](const char* product) -> KeyValues {
        return {{"Physical Interconnect", "Secure Digital"}, {"Product Name", product}};
    };
    const KeyValues nvme = {{"Physical Interconnect", "PCI-Express"}, {"Product Name", "Falcon NVMe 1TB"},
        {"Product Revision Level", "1.2.3"}};
    auto virtualDevice = [](const char* product) -> KeyValues {
        return {{"Physical Interconnect", "Virtual Interface"}, {"Product Name", product}};
    };

    // clang-format off
    const std::vector<KeyValues> drives = {
        medium("loop0", "loop0", 7, 0, 204800, 512, "Virtual.svg") + KeyValues{{"Content", "GUID_partition_scheme"}}
            + virtualDevice("mac-disk.img") + identity("-", "mac-disk.img", "-") + drive(0),
        medium("sda", "sda", 8, 0, 976773168, 512, "Internal.svg") + KeyValues{{"Content", "GUID_partition_scheme"}}
            + sata + identity("Kestrel SSD 500GB", "KS500A0001", "RVT02B6Q") + drive(1),
        medium("sdb", "sdb", 8, 16, 15633408, 512, "Removable.svg") + KeyValues{{"Content", "FDisk_partition_scheme"}}
            + usb + identity("Wren", "Pocket Drive", "1.00") + drive(3),
        medium("mmcblk0", "mmcblk0", 179, 0, 62333952, 512, "Removable.svg") + KeyValues{{"Content", "FDisk_partition_scheme"}}
            + card("SD32G") + identity("-", "SD32G", "-") + drive(5),
        medium("mmcblk1", "mmcblk1", 179, 8, 3911680, 512, "Removable.svg") + KeyValues{{"Content", "-"}}
            + card("SD02G") + identity("-", "SD02G", "-") + drive(7),
        medium("dm-0", "dm-0", 253, 0, 41943040, 512, "Virtual.svg") + KeyValues{{"Content", "-"}}
            + virtualDevice("vg-data") + identity("-", "vg-data", "-") + drive(9),
        medium("nvme0n1", "nvme0n1", 259, 0, 2000409264, 4096, "Internal.svg") + KeyValues{{"Content", "-"}}
            + nvme + identity("-", "Falcon NVMe 1TB", "1.2.3") + drive(10),
    };
    // The place in this array is not the row. FLAT comes last here but has row 8, right after its
    // card at row 7, while the nvme volume before it has row 11. The checks of the children below
    // rely on these positions.
    const std::vector<KeyValues> volumes = {
        medium("sda1", "sda", 8, 1, 409600, 512, "Internal.svg") + sata + identity("Kestrel SSD 500GB", "KS500A0001", "RVT02B6Q")
            + mounted("Mac Data", "/media/user/Mac Data", "/dev/sda", 2) + hfs("Apple_HFS", "Yes", 1),
        medium("sdb1", "sdb", 8, 17, 15631360, 512, "Removable.svg") + usb + identity("Wren", "Pocket Drive", "1.00")
            + mounted("STICK", "/media/user/STICK", "/dev/sdb", 4) + fat("FAT32"),
        medium("mmcblk0p1", "mmcblk0", 179, 1, 62325760, 512, "Removable.svg") + card("SD32G") + identity("-", "SD32G", "-")
            + mounted("CARD", "/media/user/CARD", "/dev/mmcblk0", 6) + fat("FAT32"),
        // The registry does not know what it holds: the mount says HFS, the header HFSX.
        medium("nvme0n1p1", "nvme0n1", 259, 1, 2000400000, 4096, "Internal.svg") + nvme + identity("-", "Falcon NVMe 1TB", "1.2.3")
            + mounted("nvme", "/mnt/nvme", "/dev/nvme0n1", 11) + hfs("Apple_HFSX", "No", 0),
        // FAT on the whole card: the volume has the disk's path, after the partitions.
        medium("mmcblk1", "mmcblk1", 179, 8, 3911680, 512, "Removable.svg") + card("SD02G") + identity("-", "SD02G", "-")
            + mounted("FLAT", "/media/user/FLAT", "/dev/mmcblk1", 8) + fat("FAT16"),
    };
    // clang-format on

    ASSERT_EQ(list.driveDictArray->count(), drives.size());
    // Whole dictionaries are compared, so a key too many fails just as a missing or wrong one
    // does. The count is asserted first because the loop indexes the list by the size of the
    // expected table.
    for (size_t n = 0; n < drives.size(); ++n)
        EXPECT_EQ(withoutChildren(list.driveDictArray->objectAtIndex(n)), Value(dictOf(drives[n]))) << "drive " << n;
    ASSERT_EQ(list.volumeDictArray->count(), volumes.size());
    for (size_t n = 0; n < volumes.size(); ++n)
        EXPECT_EQ(list.volumeDictArray->objectAtIndex(n), Value(dictOf(volumes[n]))) << "volume " << n;

    // The same objects in every array that holds them.
    auto volume = [&](size_t n) { return list.volumeDictArray->objectAtIndex(n).dict(); };
    // Gives an empty vector both for a missing key and for an empty array, so the absence of the
    // key needs a check of its own.
    auto children = [&](size_t d) {
        std::vector<DictRef> out;
        if (ArrayRef a = list.driveDictArray->objectAtIndex(d).dict()->objectForKey("Children Volume Array").array())
            for (const auto& c : a->items())
                out.push_back(c.dict());
        return out;
    };
    EXPECT_EQ(children(0), std::vector<DictRef>{}) << "loop0p1 is not mounted";
    EXPECT_FALSE(list.driveDictArray->objectAtIndex(0).dict()->contains("Children Volume Array"));
    // Comparing DictRefs compares pointers, so a copy with equal contents would fail here.
    EXPECT_EQ(children(1), std::vector<DictRef>{volume(0)});
    EXPECT_EQ(children(2), std::vector<DictRef>{volume(1)});
    EXPECT_EQ(children(3), std::vector<DictRef>{volume(2)});
    // The card is both the disk and the volume: its drive record holds a separate volume record
    // with the same path as its child.
    EXPECT_EQ(children(4), std::vector<DictRef>{volume(4)});
    EXPECT_EQ(children(5), std::vector<DictRef>{}) << "ext4 on the mapper device is not listed";
    EXPECT_EQ(children(6), std::vector<DictRef>{volume(3)});
    // The HFS list keeps the order of the volume list and again holds the same objects, sda1 first
    // and then nvme0n1p1.
    ASSERT_EQ(list.volumeDictArrayHFSOnly->count(), 2u);
    EXPECT_EQ(list.volumeDictArrayHFSOnly->objectAtIndex(0).dict(), volume(0));
    EXPECT_EQ(list.volumeDictArrayHFSOnly->objectAtIndex(1).dict(), volume(3));

    // "/dev/root" and "/dev/mapper/vg-data" found their devices by number; ext4 is not listed.
    std::map<std::string, std::string> mountedAt;
    // responseFindMedia also holds mounted media that the volume list leaves out, so the matching
    // of mounts to devices can be checked on the ext4 ones. It is a member of the builder, to be
    // read after initialDriveList has run.
    for (const auto& r : builder.responseFindMedia->items())
        if (r.dict()->contains("Mounted Path"))
            mountedAt[r.dict()->stringForKey("Path")] = r.dict()->stringForKey("Mounted Path");
    // A path that was never matched reads as an empty string from the map, so a miss shows up as a
    // plain mismatch.
    EXPECT_EQ(mountedAt["/dev/sda3"], "/");
    EXPECT_EQ(mountedAt["/dev/dm-0"], "/srv/data");
    EXPECT_TRUE(controller.alerts().empty());
}

TEST_F(SampleMachineDriveList, EveryBuildIsNewAndTheIconsNeedTheirFolder)
{
    LinuxMediaRegistry registry(tree.root());
    LinuxMountTable mounts(tree.root());
    // The builder is a temporary that is gone after this statement, so the list must keep its
    // records alive without it.
    DriveList first = DriveListBuilder(registry, mounts, icons.file("missing")).initialDriveList();
    DriveList second = DriveListBuilder(registry, mounts, "").initialDriveList();
    ASSERT_EQ(first.volumeDictArray->count(), second.volumeDictArray->count());
    for (size_t n = 0; n < first.volumeDictArray->count(); ++n) {
        // Both builds read the same registry and mounts, yet no record may be shared between them,
        // or a change to one list would show in the other.
        EXPECT_NE(first.volumeDictArray->objectAtIndex(n).dict(), second.volumeDictArray->objectAtIndex(n).dict());
        EXPECT_EQ(first.volumeDictArray->objectAtIndex(n).dict()->stringForKey("bundle path"), "nil");
    }
    // An empty folder name ends like a missing folder: "bundle path" is the text "nil" and the key
    // is still there.
    for (const auto& d : second.driveDictArray->items())
        EXPECT_EQ(d.dict()->stringForKey("bundle path"), "nil");
}

// A registry and a mount table the test writes.
class ScriptedRegistry : public MediaRegistry {
public:
    // Filled by disk() and partition(). Tests may still edit its dictionaries until they call
    // build().
    Answer answer;
    Answer media() const override
    {
        // Fresh dictionaries, as the real registry hands out.
        Answer copy;
        for (const auto& m : answer.media) {
            Medium fresh = m;
            // Copying the medium copies only the pointers to its dictionaries. They are dropped
            // and rebuilt one by one, so whatever a build writes into them stays out of the
            // scripted answer.
            fresh.properties.clear();
            for (const auto& p : m.properties)
                fresh.properties.push_back(std::make_shared<Dict>(*p));
            copy.media.push_back(fresh);
        }
        return copy;
    }
};

class ScriptedMountTable : public MountTable {
public:
    std::vector<Mount> list;
    // Returns the list as it stands at the call, so mounts have to be added before build().
    Mounts mounts() const override { return {0, list}; }
};

// A small machine: disks and partitions under the registry's keys, mounts by device number.
class DriveListScenario : public ::testing::Test {
protected:
    // Gives the medium two dictionaries: its own first, then one with the interconnect and product
    // name. The order matters, as tests reach the medium's own keys through properties[0].
    void disk(const std::string& name, uint32_t major, uint32_t minor, const std::string& content = "")
    {
        registry.answer.media.push_back({name, name, major, minor,
            {ownDictionary(name, name, major, minor, content, true),
                Dict::make({{"Protocol Characteristics", Dict::make({{"Physical Interconnect", "SATA"}})},
                    {"Device Characteristics", Dict::make({{"Product Name", "Disk " + name}})}})}});
    }
    // A partition gets only its own dictionary, without interconnect or product name, so hardware
    // details in its volume record have to come from the disk it names.
    void partition(const std::string& disk, const std::string& name, uint32_t major, uint32_t minor,
        const std::string& content)
    {
        registry.answer.media.push_back({name, disk, major, minor, {ownDictionary(name, disk, major, minor, content, false)}});
    }
    // The device text is the same for every mount and names nothing real, which leaves the major
    // and minor numbers as the way to find the medium.
    void mount(uint32_t major, uint32_t minor, const std::string& at, const std::string& type)
    {
        mounts.list.push_back({at, "/", major, minor, type, "/dev/whatever"});
    }
    // Makes a new builder each time, so nothing is carried over when one test builds repeatedly.
    // The icon folder is empty, as these tests do not look at "bundle path".
    DriveList build()
    {
        builder = std::make_unique<DriveListBuilder>(registry, mounts, "");
        return builder->initialDriveList();
    }
    // Every medium claims 1 << 20 bytes, which is 2048 sectors of 512, whatever image is served
    // for it. The tests of this fixture do not compare sizes.
    static DictRef ownDictionary(const std::string& name, const std::string& disk, uint32_t major, uint32_t minor,
        const std::string& content, bool whole)
    {
        return Dict::make({{"BSD Name", name}, {"Whole Disk BSD Name", disk}, {"BSD Major", u(major)},
            {"BSD Minor", u(minor)}, {"Size", u(1 << 20)}, {"Preferred Block Size", u(512)}, {"Content", content},
            {"Whole", Value::boolean(whole)}, {"Writable", yes()},
            {"IOMediaIcon", Dict::make({{"CFBundleIdentifier", "vyn.storage-icons"}, {"IOBundleResourceFile", "Internal.svg"}})}});
    }
    // Accepts a null array and returns no paths, so a drive without the children key gives a
    // failed comparison and not a crash.
    static std::vector<std::string> paths(const ArrayRef& records)
    {
        std::vector<std::string> out;
        if (records)
            for (const auto& r : records->items())
                out.push_back(r.dict()->stringForKey("Path"));
        return out;
    }

    RecordingController controller;
    InMemoryDevice device;
    ScriptedRegistry registry;
    ScriptedMountTable mounts;
    // Declared after the registry and the mount table it is built on, so it is destroyed before
    // them.
    std::unique_ptr<DriveListBuilder> builder;
};

TEST_F(DriveListScenario, VolumesAttachToTheirOwnDiskAndAreNumberedAfterIt)
{
    // loop1's path is the start of loop10's partition path: only the disk each names counts.
    disk("loop1", 7, 1, "GUID_partition_scheme");
    partition("loop1", "loop1p1", 259, 0, "DOS_FAT_32");
    // Lies between two mounted partitions but is neither mounted nor served, to show that it
    // leaves no gap in the numbering.
    partition("loop1", "loop1p2", 259, 1, "DOS_FAT_32");
    partition("loop1", "loop1p3", 259, 2, "DOS_FAT_32");
    disk("loop10", 7, 10, "GUID_partition_scheme");
    partition("loop10", "loop10p1", 259, 3, "DOS_FAT_32");
    disk("sdc", 8, 32, "GUID_partition_scheme");
    partition("sdc", "sdc1", 8, 33, "DOS_FAT_32");
    // sdc1 is readable although it is never mounted, so the missing mount alone keeps it out of
    // the list.
    for (const char* p : {"/dev/loop1p1", "/dev/loop1p3", "/dev/loop10p1", "/dev/sdc1"})
        device.add(p, FatBootSectorImage::fat32().bytes());
    // All the loop partitions share major 259, so the device number says nothing about which disk
    // they belong to.
    mount(259, 0, "/media/a", "vfat");
    mount(259, 2, "/media/c", "vfat");
    mount(259, 3, "/media/d", "vfat");

    DriveList list = build();
    EXPECT_EQ(paths(list.volumeDictArray), (std::vector<std::string>{"/dev/loop1p1", "/dev/loop1p3", "/dev/loop10p1"}))
        << "unmounted partitions are not listed";
    auto drive = [&](size_t n) { return list.driveDictArray->objectAtIndex(n).dict(); };
    EXPECT_EQ(paths(drive(0)->objectForKey("Children Volume Array").array()),
        (std::vector<std::string>{"/dev/loop1p1", "/dev/loop1p3"}));
    EXPECT_EQ(paths(drive(1)->objectForKey("Children Volume Array").array()), std::vector<std::string>{"/dev/loop10p1"});
    EXPECT_FALSE(drive(2)->contains("Children Volume Array"));

    // Rows run loop1 0, loop1p1 1, loop1p3 2, loop10 3, loop10p1 4, sdc 5. The unmounted loop1p2
    // and sdc1 take none, and child indexes count listed volumes only: loop1p3 is child 1 of 2,
    // not 2 of 3.
    struct Row {
        int64_t index;
        int64_t child;
        int64_t total;
        const char* parent;
    } rows[] = {{1, 0, 2, "/dev/loop1"}, {2, 1, 2, "/dev/loop1"}, {4, 0, 1, "/dev/loop10"}};
    for (size_t n = 0; n < std::size(rows); ++n) {
        DictRef v = list.volumeDictArray->objectAtIndex(n).dict();
        EXPECT_EQ(v->int64ForKey("Volume and Drive Index"), rows[n].index) << n;
        EXPECT_EQ(v->int64ForKey("Index of child Volume"), rows[n].child) << n;
        EXPECT_EQ(v->int64ForKey("Total Volumes in a disk"), rows[n].total) << n;
        EXPECT_EQ(v->stringForKey("Parent Drive Path"), rows[n].parent) << n;
        EXPECT_EQ(v->stringForKey("device model"), drive(n < 2 ? 0 : 1)->stringForKey("device model")) << n;
    }
    EXPECT_EQ(drive(0)->int64ForKey("Volume and Drive Index"), 0);
    EXPECT_EQ(drive(1)->int64ForKey("Volume and Drive Index"), 3);
    EXPECT_EQ(drive(2)->int64ForKey("Volume and Drive Index"), 5);
}

TEST_F(DriveListScenario, WhichMountedVolumesAreListedAndAsWhat)
{
    std::vector<uint8_t> ntfs(512, 0);
    // An NTFS boot sector has its name at byte 3, padded with spaces to eight characters. The
    // terminator is not copied.
    std::memcpy(&ntfs[3], "NTFS    ", 8);
    std::vector<uint8_t> flagged(4096, 0);
    // The HFS+ volume header starts at byte 1024 and its attributes four bytes in, where 0x2000 is
    // the journaled bit. The signature at 1024 stays zero, so the journal reads as "Yes" while the
    // type stays undetermined.
    BigEndianBytes::put32(flagged, 1028, 0x2000);
    std::vector<uint8_t> noGeometry(512, 0);
    // The type text of a FAT12 or FAT16 boot sector begins at byte 54. With all sizes left at
    // zero, the sector looks like FAT but its width cannot be worked out.
    std::memcpy(&noGeometry[54], "FAT", 3);

    // A known partition type outranks the mount: a Linux partition mounted as vfat is not listed
    // even though it holds FAT16. With an empty type, the mount's file system decides whether the
    // volume counts as FAT or HFS, and the bytes then give the exact name.
    struct Case {
        const char* what;
        const char* content;       // the registry's
        const char* fileSystemType; // the mount's
        std::vector<uint8_t> bytes; // empty: unreadable
        // A dash means listed with an undetermined type, which is not the same as nullptr. An
        // Apple_HFS partition that reads but has no valid header is listed with a dash, while one
        // that cannot be read is left out.
        const char* listedAs;       // nullptr: not listed
        int64_t support;
        const char* journaled;
    } cases[] = {
        {"basic data partition holding FAT32", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "vfat", FatBootSectorImage::fat32().bytes(), "FAT32", 1, "-"},
        {"basic data partition holding NTFS", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "ntfs3", ntfs, nullptr, 0, ""},
        {"NTFS partition", "Windows_NTFS", "ntfs3", ntfs, nullptr, 0, ""},
        {"Linux partition mounted as FAT", "0FC63DAF-8483-4772-8E79-3D69D8477DE4", "vfat", FatBootSectorImage::fat16().bytes(), nullptr, 0, ""},
        {"unknown partition mounted as vfat", "", "vfat", FatBootSectorImage::fat12().bytes(), "FAT12", 1, "-"},
        {"unknown partition mounted as msdos", "", "msdos", FatBootSectorImage::fat16().bytes(), "FAT16", 1, "-"},
        {"unknown partition mounted as ext4", "", "ext4", {}, nullptr, 0, ""},
        {"unknown partition mounted as hfsplus", "", "hfsplus", HfsImageBuilder::emptyVolume(HfsKind::HfsPlus, 512, false), "Apple_HFS", 0, "No"},
        {"unknown partition mounted as hfs", "", "hfs", HfsImageBuilder::emptyVolume(HfsKind::HfsPlus, 512, true), "Apple_HFS", 1, "Yes"},
        {"HFS+ partition type", "48465300-0000-11AA-AA11-00306543ECAC", "hfsplus", HfsImageBuilder::emptyVolume(HfsKind::HfsX, 512, true), "Apple_HFSX", 1, "Yes"},
        {"Apple map HFS+ whose header is not HFS+", "Apple_HFS", "hfsplus", flagged, "-", 0, "Yes"},
        {"Apple map HFS+ that cannot be read", "Apple_HFS", "hfsplus", {}, nullptr, 0, ""},
        {"FAT partition type with no geometry", "DOS_FAT_16", "vfat", noGeometry, "-", 1, "-"},
        {"Windows FAT name", "Windows_FAT_32", "vfat", FatBootSectorImage::fat32().bytes(), "FAT32", 1, "-"},
    };
    // Starts at the disk's own minor, so the first case gets 49 and the name sdd1, the second 50
    // and sdd2.
    uint32_t minor = 48;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The registry and mounts start afresh for each case, but the device keeps the images of
        // earlier ones. The new partition name per case is what makes an unreadable volume really
        // unreadable.
        registry.answer.media.clear();
        mounts.list.clear();
        disk("sdd", 8, 48, "GUID_partition_scheme");
        std::string name = "sdd" + std::to_string(++minor - 48);
        partition("sdd", name, 8, minor, c.content);
        mount(8, minor, "/media/v", c.fileSystemType);
        if (!c.bytes.empty())
            device.add("/dev/" + name, c.bytes);

        DriveList list = build();
        if (!c.listedAs) {
            EXPECT_TRUE(list.volumeDictArray->empty());
            continue;
        }
        // A failed ASSERT leaves the whole test, so the cases after it do not run. The EXPECT
        // checks below let the loop go on.
        ASSERT_EQ(list.volumeDictArray->count(), 1u);
        DictRef v = list.volumeDictArray->objectAtIndex(0).dict();
        EXPECT_EQ(v->stringForKey("Content"), c.listedAs);
        // The default of -1 tells a missing key from a stored 0, which is an expected value here.
        EXPECT_EQ(v->int64ForKey("supportFileSystemRecovery", -1), c.support);
        EXPECT_EQ(v->stringForKey("journaled"), c.journaled);
        // Taken from the journal and not from the listed name, because a dash as the name occurs
        // for both kinds: once for the headerless HFS volume and once for FAT without geometry.
        bool hfs = std::string(c.journaled) != "-";
        EXPECT_EQ(v->int64ForKey("fileSystem", -1), hfs ? 0 : 1);
        EXPECT_EQ(list.volumeDictArrayHFSOnly->count(), hfs ? 1u : 0u);
        EXPECT_EQ(v->stringForKey("Mounted Path"), "/media/v");
    }
}

TEST_F(DriveListScenario, MediaWithoutIconIdentifierOrSectorSizeAreLeftOutAndADiskWithoutIconFileGetsOne)
{
    disk("sde", 8, 64, "FDisk_partition_scheme");
    // back() is the medium added last, so each edit has to follow its disk() or partition() call
    // directly.
    registry.answer.media.back().properties[0]->removeObjectForKey("IOMediaIcon");
    disk("sdf", 8, 80, "FDisk_partition_scheme");
    registry.answer.media.back().properties[0]->setObject(
        Dict::make({{"CFBundleIdentifier", "vyn.storage-icons"}}), "IOMediaIcon");
    // sdf has an icon identifier but no icon file, and this partition supplies one. It must be
    // mounted and readable to be listed, hence the device and mount lines below.
    partition("sdf", "sdf1", 8, 81, "DOS_FAT_32");
    registry.answer.media.back().properties[0]->setObject(
        Dict::make({{"CFBundleIdentifier", "vyn.storage-icons"}, {"IOBundleResourceFile", "External.svg"}}), "IOMediaIcon");
    // The same gap as sdf but with no volume to borrow from, so it falls back to Removable.svg.
    disk("sdg", 8, 96, "FDisk_partition_scheme");
    registry.answer.media.back().properties[0]->setObject(
        Dict::make({{"CFBundleIdentifier", "vyn.storage-icons"}}), "IOMediaIcon");
    disk("sdi", 8, 128, "FDisk_partition_scheme");
    // A sector size of zero drops the disk although its icon is complete.
    registry.answer.media.back().properties[0]->setObject(Value::unsignedInteger(0), "Preferred Block Size");
    device.add("/dev/sdf1", FatBootSectorImage::fat32().bytes());
    mount(8, 81, "/media/f", "vfat");

    DriveList list = build();
    EXPECT_EQ(paths(list.driveDictArray), (std::vector<std::string>{"/dev/sdf", "/dev/sdg"}));
    EXPECT_EQ(list.driveDictArray->objectAtIndex(0).dict()->stringForKey("IOBundleResourceFile"), "External.svg")
        << "from its first volume";
    EXPECT_EQ(list.driveDictArray->objectAtIndex(1).dict()->stringForKey("IOBundleResourceFile"), "Removable.svg");
    EXPECT_EQ(list.volumeDictArray->objectAtIndex(0).dict()->stringForKey("IOBundleResourceFile"), "External.svg");
}

TEST_F(DriveListScenario, AWholeDiskFatBootSectorDoesNotRelabelAPartition)
{
    // An MBR whose boot code begins like a FAT boot sector (so do some).
    FatBootSectorImage looksFat = FatBootSectorImage::fat12();
    disk("sdh", 8, 112, "FDisk_partition_scheme");
    // The partition type is left empty so that the name has to come from the bytes. Had the disk's
    // sector been read in place of the partition's, the volume would be listed as FAT12.
    partition("sdh", "sdh1", 8, 113, "");
    device.add("/dev/sdh", looksFat.bytes());
    device.add("/dev/sdh1", HfsImageBuilder::emptyVolume(HfsKind::HfsPlus, 512, true));
    mount(8, 113, "/media/h", "hfsplus");

    DriveList list = build();
    ASSERT_EQ(list.volumeDictArray->count(), 1u);
    EXPECT_EQ(list.volumeDictArray->objectAtIndex(0).dict()->stringForKey("Content"), "Apple_HFS");
    EXPECT_EQ(list.volumeDictArray->objectAtIndex(0).dict()->stringForKey("journaled"), "Yes");
}

} // namespace
