/*
 * Checks how the controller lists the drives and volumes of a made-up Linux machine and how it
 * replaces those lists. The registry and the mount table read a fake system tree, while boot
 * sectors come from an in-memory device; both are filled before the controller is remade, because
 * it builds its lists at once. The tests then make one more device readable and rebuild. Arrays
 * taken before the rebuild are compared with the new ones, since a worker may still hold the old.
 */
#include "AppTest.h"
#include "FakeSystemTree.h"
#include "FatBootSectorImage.h"
#include "InMemoryDevice.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "SampleMachine.h"
#include "Strings.h"

#include <filesystem>
#include <memory>

namespace {

// The controller over the sample machine, its FAT volumes served from memory (the HFS+
// ones are unreadable and so left out).
class ControllerDriveList : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        SampleMachine::build(tree);
        for (const char* path : {"/dev/sdb1", "/dev/mmcblk0p1"})
            device.add(path, FatBootSectorImage::fat32().bytes());
        device.add("/dev/mmcblk1", FatBootSectorImage::fat16().bytes());
        std::filesystem::create_directories(paths.resourcesFolder + "/storage-icons");

        auto env = environment();
        env.mediaRegistry = &registry;
        env.mountTable = &mounts;
        remakeController(env);
    }

    // Reduces the records to their paths, so one comparison checks contents, order and number
    // together.
    static std::vector<std::string> pathsOf(const ArrayRef& records)
    {
        std::vector<std::string> out;
        for (const auto& r : records->items())
            out.push_back(r.dict()->stringForKey("Path"));
        return out;
    }

    FakeSystemTree tree;
    InMemoryDevice device;
    // Declared after tree, as the registry and the mount table are built from its root.
    LinuxMediaRegistry registry{tree.root()};
    LinuxMountTable mounts{tree.root()};
};

TEST_F(ControllerDriveList, IsBuiltAtStartAndEachRebuildIsPublishedWhole)
{
    EXPECT_TRUE(controller->zeroTableViewDrivesList);
    ArrayRef drives = controller->driveDictArray();
    ArrayRef volumes = controller->volumeDictArray();
    EXPECT_EQ(pathsOf(drives), (std::vector<std::string>{"/dev/loop0", "/dev/sda", "/dev/sdb", "/dev/mmcblk0",
                                 "/dev/mmcblk1", "/dev/dm-0", "/dev/nvme0n1"}));
    EXPECT_EQ(pathsOf(volumes), (std::vector<std::string>{"/dev/sdb1", "/dev/mmcblk0p1", "/dev/mmcblk1"}));
    EXPECT_TRUE(controller->volumeDictArrayHFSOnly()->empty());
    EXPECT_EQ(volumes->objectAtIndex(0).dict()->stringForKey("bundle path"), paths.resourcesFolder + "/storage-icons");

    // What a worker still holds stays as it was: same arrays, same records, same contents.
    DictRef stick = volumes->objectAtIndex(0).dict();
    // A copy by value. Keeping just the reference would compare the record with itself later and
    // miss a change made in place.
    Dict stickBefore = *stick;
    // Zeros are enough: once /dev/sda1 can be read it joins the volumes, which grow from three to
    // four.
    device.add("/dev/sda1", std::vector<uint8_t>(4096, 0));
    controller->initialDriveList();
    EXPECT_NE(controller->driveDictArray(), drives);
    EXPECT_NE(controller->volumeDictArray(), volumes);
    EXPECT_EQ(pathsOf(controller->volumeDictArray()),
        (std::vector<std::string>{"/dev/sda1", "/dev/sdb1", "/dev/mmcblk0p1", "/dev/mmcblk1"}));
    EXPECT_EQ(pathsOf(volumes), (std::vector<std::string>{"/dev/sdb1", "/dev/mmcblk0p1", "/dev/mmcblk1"}));
    EXPECT_EQ(volumes->objectAtIndex(0).dict(), stick);
    // Both sides are fresh copies at different addresses, so they can only be equal by content.
    EXPECT_EQ(Value(std::make_shared<Dict>(*stick)), Value(std::make_shared<Dict>(stickBefore)));
    // Index 1, because /dev/sda1 now comes first. The same stick has got a new record instead of
    // the old one being used again.
    EXPECT_NE(controller->volumeDictArray()->objectAtIndex(1).dict(), stick);
}

TEST_F(ControllerDriveList, RefreshEmptiesTheTableUntilTheListIsRebuilt)
{
    ArrayRef before = controller->volumeDictArray();
    device.add("/dev/sda1", std::vector<uint8_t>(4096, 0));
    // The flag is already up after the start, so it is lowered here to show that refreshDrivesList
    // raises it.
    controller->zeroTableViewDrivesList = false;
    controller->refreshDrivesList();
    EXPECT_TRUE(controller->zeroTableViewDrivesList) << "no rows while the list is rebuilt";
    ASSERT_TRUE(pumpUntil([&] { return controller->volumeDictArray() != before; }));
    EXPECT_EQ(controller->volumeDictArray()->count(), 4u);
    // A wait of its own, since the new list may be published before the table is told to show rows
    // again.
    ASSERT_TRUE(pumpUntil([&] { return !controller->zeroTableViewDrivesList; }));
}

} // namespace
