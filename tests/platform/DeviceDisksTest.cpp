// Which disks a block device lies on, so that saving never writes to the disk being read.
#include "DeviceDisks.h"
#include "FakeSystemTree.h"
#include "LinuxMountTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Two disks, sda with partitions sda1 and sda2 and sdb with sdb1, plus dm-0 mapped onto sda2. An
// answer may thus need a step from partition to disk, from mapping to partition, or both.
class DeviceDisksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.addDisk({"sda", "8:0", 1000, "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0"});
        tree.addPartition("sda", "sda1", "8:1", 1, 400);
        tree.addPartition("sda", "sda2", "8:2", 2, 400);
        tree.addDisk({"sdb", "8:16", 1000, "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0"});
        tree.addPartition("sdb", "sdb1", "8:17", 1, 900);
        // A mapped device over sda2 (LVM, a LUKS volume).
        tree.addDisk({"dm-0", "253:0", 400});
        fs::create_directories(fs::path(tree.deviceFolder("dm-0")) / "slaves");
        // This link ties dm-0 to sda2. Without it nothing in the tree would lead from 253:0 to 8:2
        // and on to 8:0.
        fs::create_directory_symlink(tree.deviceFolder("sda2"),
            fs::path(tree.deviceFolder("dm-0")) / "slaves" / "sda2");
    }

    // Declared first because members are built in order of declaration and the two below take the
    // tree's root.
    FakeSystemTree tree;
    LinuxMountTable mounts{tree.root()};
    DeviceDisks disks{tree.root(), mounts};
};

TEST_F(DeviceDisksTest, APartitionLiesOnItsDiskAndAMappedDeviceOnWhatItMaps)
{
    EXPECT_EQ(disks.disksOf({8, 1}), (std::set<DeviceNumber>{{8, 0}, {8, 1}}));
    EXPECT_EQ(disks.disksOf({8, 0}), (std::set<DeviceNumber>{{8, 0}}));
    // Two steps: 253:0 maps 8:2, and 8:2 is a partition of 8:0. The sibling 8:1 stays out of the
    // set.
    EXPECT_EQ(disks.disksOf({253, 0}), (std::set<DeviceNumber>{{253, 0}, {8, 2}, {8, 0}}));
    EXPECT_TRUE(disks.disksOf({7, 3}).empty()) << "not listed";
}

struct Pair {
    DeviceNumber a, b;
    bool share;
};

class SharedDisks : public DeviceDisksTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(SharedDisks, AreFoundThroughPartitionsAndMappings)
{
    // Asked both ways round, since the answer must not depend on which device is named first.
    EXPECT_EQ(disks.shareADisk(GetParam().a, GetParam().b), GetParam().share);
    EXPECT_EQ(disks.shareADisk(GetParam().b, GetParam().a), GetParam().share);
}

// 8:1 and 8:2 have just 8:0 in common, and 253:0 meets 8:1 there too, by way of 8:2. The unlisted
// 7:3 has no disks, so it shares none.
INSTANTIATE_TEST_SUITE_P(Pairs, SharedDisks,
    ::testing::Values(Pair{{8, 1}, {8, 1}, true}, Pair{{8, 1}, {8, 2}, true}, Pair{{8, 0}, {8, 2}, true},
        Pair{{253, 0}, {8, 1}, true}, Pair{{8, 1}, {8, 17}, false}, Pair{{8, 16}, {8, 0}, false},
        Pair{{253, 0}, {8, 16}, false}, Pair{{7, 3}, {8, 1}, false}));

TEST_F(DeviceDisksTest, AFileSystemWithoutADeviceNumberOfItsOwnIsFoundByItsMount)
{
    EXPECT_EQ(disks.blockDeviceOf(::makedev(8, 17)), (DeviceNumber{8, 17}));
    // Major 0 belongs to no block device, so the mount's source has to name the device instead.
    // For tmpfs the source is no device at all.
    tree.addMount("0:45", "/home", "btrfs", "/dev/sda1");
    tree.addMount("0:46", "/run/user", "tmpfs", "tmpfs");
    EXPECT_EQ(disks.blockDeviceOf(::makedev(0, 46)), std::nullopt);
    EXPECT_EQ(disks.blockDeviceOf(::makedev(0, 45)), std::nullopt) << "no device node yet";
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    fs::create_directories(fs::path(tree.root()) / "dev");
    ASSERT_EQ(::mknod((tree.root() + "/dev/sda1").c_str(), S_IFBLK | 0600, ::makedev(8, 1)), 0);
    // The same question gave nullopt before the node existed, so a miss must not be remembered.
    EXPECT_EQ(disks.blockDeviceOf(::makedev(0, 45)), (DeviceNumber{8, 1}));
}

} // namespace
