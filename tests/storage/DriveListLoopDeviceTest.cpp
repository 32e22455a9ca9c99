/*
 * Runs the drive list and the file system checks against real loop devices, using the system's own
 * registry and mount table. Each test builds image files in a temporary folder, attaches them,
 * builds the list and looks up its own devices by path, since the machine's other disks may be
 * listed too. Where loop devices or the needed tools are missing, the tests skip and do not fail.
 */
#include "DiskImageBuilder.h"
#include "DriveListBuilder.h"
#include "ExternalTool.h"
#include "LoopDevice.h"
#include "RecordingController.h"
#include "TempDir.h"
#include "VolumeFileSystemChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

// Why this machine cannot attach loop devices, or "" when it can.
std::string whyNoLoopDevices()
{
    if (std::string why = LoopDevice::whyUnavailable(); !why.empty())
        return why;
    for (const char* tool : {"sgdisk", "mkfs.fat"})
        if (!ExternalTool::available(tool))
            return std::string(tool) + " is needed (gdisk, dosfstools)";
    return {};
}

// Returns the first match as the list's own object, or nullptr, which callers must assert on
// before using it.
DictRef recordWithPath(const ArrayRef& records, const std::string& path)
{
    for (const auto& r : records->items())
        if (r.dict() && r.dict()->stringForKey("Path") == path)
            return r.dict();
    return nullptr;
}

TEST(DriveListOnLoopDevices, FindsAnAttachedDiskAndItsPartitions)
{
    // The skip has to stand in the test body, because GTEST_SKIP returns only from the function it
    // is in.
    if (std::string why = whyNoLoopDevices(); !why.empty())
        GTEST_SKIP() << why;
    RecordingController controller;
    TempDir dir;
    std::string fat = dir.file("fat.img");
    // mkfs.fat counts in units of 1024 bytes, so 4096 makes 8192 sectors, the size of the
    // partition below. One sector per cluster gives about 8000 clusters, well over the 4085 FAT16
    // needs.
    ASSERT_TRUE(ExternalTool::run({"mkfs.fat", "-C", "-F", "16", "-s", "1", fat, "4096"}).ok());
    HfsImageBuilder hfs;
    hfs.enableJournal();
    DiskImageBuilder disk(PartitionScheme::Gpt, 32768);
    disk.add({.kind = PartitionKind::Hfs, .sectors = 8192, .name = "Mac", .hfs = hfs});
    disk.add({.kind = PartitionKind::Fat16, .sectors = 8192, .name = "Data", .file = fat});
    std::string image = dir.file("disk.img");
    DiskImageLayout layout = disk.build(image);

    // Declared after dir, so it is destroyed before the folder that holds its image.
    LoopDevice loop(image, LoopDevice::Partitions);
    ASSERT_FALSE(loop.device().empty()) << "losetup failed: " << loop.error();
    DriveListBuilder builder(MediaRegistry::system(), MountTable::system(), "");
    DriveList list = builder.initialDriveList();

    DictRef drive = recordWithPath(list.driveDictArray, loop.device());
    ASSERT_TRUE(drive) << loop.device() << " is not among the drives";
    EXPECT_EQ(drive->uint64ForKey("Size"), 32768u * 512);
    EXPECT_EQ(drive->uint64ForKey("Preferred Block Size"), 512u);
    EXPECT_FALSE(drive->contains("Children Volume Array")) << "nothing of it is mounted";

    std::vector<DictRef> partitions;
    // Unmounted partitions are not in the volume list, so they are looked for in what the builder
    // got from the registry. Each entry is an array with the medium's own dictionary first.
    for (const auto& media : builder.responseDriveFinder->items()) {
        DictRef own = media.array()->objectAtIndex(0).dict();
        if (own->stringForKey("Whole Disk BSD Name") == loop.name() && !own->boolForKey("Whole"))
            partitions.push_back(own);
    }
    // Skips only if the kernel shows no first partition either. If it does show one and the
    // builder found none, the count below fails.
    if (partitions.empty() && !std::filesystem::exists("/sys/class/block/" + loop.name() + "p1"))
        GTEST_SKIP() << "the kernel made no partitions for " << loop.device() << " (losetup -P gave none)";
    ASSERT_EQ(partitions.size(), layout.partitions.size());
    for (size_t n = 0; n < partitions.size(); ++n) {
        EXPECT_EQ(partitions[n]->stringForKey("BSD Name"), loop.name() + "p" + std::to_string(n + 1));
        EXPECT_EQ(partitions[n]->uint64ForKey("Size"), layout.partitions[n].sectors * 512) << n;
    }
    // Counts from 1 as the kernel does, so 1 is the HFS partition and 2 the FAT one.
    auto partitionRecord = [&](size_t n) {
        return Dict::make({{"Path", loop.device() + "p" + std::to_string(n)}, {"Preferred Block Size", Value::unsignedInteger(512)}});
    };
    DictRef answer = VolumeFileSystemChecks::checkForJournal(partitionRecord(1));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->stringForKey("Content"), "Apple_HFS");
    EXPECT_EQ(answer->stringForKey("journaled"), "Yes");
    EXPECT_EQ(VolumeFileSystemChecks::fatFileSystemDetermination(partitionRecord(2)), "FAT16");
}

TEST(DriveListOnLoopDevices, ChecksReadTheDisksThemselves)
{
    if (std::string why = whyNoLoopDevices(); !why.empty())
        GTEST_SKIP() << why;
    RecordingController controller;
    TempDir dir;
    std::string hfsImage = dir.file("hfs.img");
    HfsImageBuilder hfs;
    // The wrapper puts the HFSX volume inside an outer HFS volume, so the check must find where it
    // starts and report that sector.
    hfs.setKind(HfsKind::HfsX).enableJournal().enableWrapper();
    HfsImageLayout hfsLayout = hfs.build(hfsImage);
    std::string fatImage = dir.file("fat.img");
    ASSERT_TRUE(ExternalTool::run({"mkfs.fat", "-C", "-F", "12", fatImage, "2048"}).ok());

    // Attached without partition scanning, as each image is one volume filling the whole device.
    LoopDevice hfsLoop(hfsImage);
    LoopDevice fatLoop(fatImage);
    ASSERT_FALSE(hfsLoop.device().empty()) << hfsLoop.error();
    ASSERT_FALSE(fatLoop.device().empty()) << fatLoop.error();
    DriveList list = DriveListBuilder(MediaRegistry::system(), MountTable::system(), "").initialDriveList();

    DictRef hfsDrive = recordWithPath(list.driveDictArray, hfsLoop.device());
    DictRef fatDrive = recordWithPath(list.driveDictArray, fatLoop.device());
    ASSERT_TRUE(hfsDrive && fatDrive);
    // Passes the drive record straight from the list, so it must already hold what the check
    // needs.
    DictRef answer = VolumeFileSystemChecks::checkForJournal(hfsDrive);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->stringForKey("Content"), "Apple_HFSX");
    EXPECT_EQ(answer->uint64ForKey("HFSVolumeStart"), hfsLayout.volumeStartSector());
    EXPECT_EQ(VolumeFileSystemChecks::fatFileSystemDetermination(fatDrive), "FAT12");
    EXPECT_TRUE(controller.alerts().empty());
}

} // namespace
