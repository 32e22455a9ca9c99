/*
 * Checks the search for writable media and the listing of mounted volumes. Media come from a
 * registry and mounts from a mount table; a test either reads both from a fake system tree or
 * scripts the answers to reach rare cases. Results are arrays of dictionaries that the functions
 * fill or complete in place, so the tests look at what was added and at what was left alone. The
 * last test uses the running machine, where only the form of the answers can be checked.
 */
#include "DriveFinder.h"
#include "FakeSystemTree.h"
#include "LinuxMediaRegistry.h"
#include "LinuxMountTable.h"
#include "SampleMachine.h"
#include "Strings.h"
#include "ValuePrinter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace {

// A registry that answers what the test says.
class ScriptedRegistry : public MediaRegistry {
public:
    Answer answer;
    // Status and media are handed over together, so a test can pair a failure with media that must
    // then be ignored.
    Answer media() const override { return answer; }
};

// A mount table that answers what the test says.
class ScriptedMountTable : public MountTable {
public:
    int status = 0;
    std::vector<Mount> list;
    Mounts mounts() const override { return {status, list}; }
};

std::vector<std::string> names(const Array& lists)
{
    std::vector<std::string> out;
    // Every item is itself an array that begins with the medium's own properties, followed by
    // those of its ancestors.
    for (const auto& list : lists.items())
        out.push_back(list.array()->objectAtIndex(0).dict()->stringForKey("BSD Name"));
    return out;
}

TEST(FindMedia, ListsTheWritableMediaWithTheirAncestors)
{
    FakeSystemTree tree;
    SampleMachine::build(tree);
    LinuxMediaRegistry registry(tree.root());
    auto responseDriveFinder = Array::make();
    EXPECT_EQ(FindMediaMain(*responseDriveFinder, registry), 0);

    // sdc is write-protected.
    std::vector<std::string> expected = {"loop0", "loop0p1", "sda", "sda1", "sda2", "sda3", "sdb", "sdb1",
        "mmcblk0", "mmcblk0p1", "mmcblk1", "dm-0", "nvme0n1", "nvme0n1p1"};
    ASSERT_EQ(names(*responseDriveFinder), expected);
    for (const auto& item : responseDriveFinder->items()) {
        const Array& list = *item.array();
        DictRef own = list.objectAtIndex(0).dict();
        SCOPED_TRACE(own->stringForKey("BSD Name"));
        bool whole = own->boolForKey("Whole");
        // A whole disk is listed with one ancestor. A partition has two, because its whole disk
        // comes in between.
        ASSERT_EQ(list.count(), whole ? 2u : 3u);
        if (!whole) {
            EXPECT_EQ(list.objectAtIndex(1).dict()->stringForKey("BSD Name"), own->stringForKey("Whole Disk BSD Name"));
        }
        EXPECT_TRUE(own->boolForKey("Writable"));
    }
}

TEST(FindMedia, KeepsAtMostFourAncestors)
{
    ScriptedRegistry registry;
    MediaRegistry::Medium deep{.bsdName = "sdz", .wholeDisk = "sdz"};
    // Levels 0 to 6 run from the medium itself to its sixth ancestor.
    for (int i = 0; i < 7; ++i)
        deep.properties.push_back(Dict::make({{"Level", Value::integer(i)}, {"Writable", Value::boolean(true)}}));
    // Not writable, so it must be dropped and the result holds a single list.
    MediaRegistry::Medium readOnly{.bsdName = "sdy", .wholeDisk = "sdy",
        .properties = {Dict::make({{"Writable", Value::boolean(false)}})}};
    registry.answer.media = {deep, readOnly};

    auto out = Array::make();
    FindMediaMain(*out, registry);
    ASSERT_EQ(out->count(), 1u);
    const Array& list = *out->objectAtIndex(0).array();
    // Five dictionaries are the medium and four ancestors. The last one being level 4 shows that
    // the nearest are kept and levels 5 and 6 are cut.
    ASSERT_EQ(list.count(), 5u);
    EXPECT_EQ(list.objectAtIndex(4).dict()->int64ForKey("Level"), 4);
}

TEST(FindMedia, AFailedQueryLeavesTheArrayAndSaysSo)
{
    ScriptedRegistry registry;
    // ENOENT is 2, which the message prints as eight hexadecimal digits. The scripted medium must
    // not reach the array despite being in the answer.
    registry.answer.status = ENOENT;
    registry.answer.media = {MediaRegistry::Medium{.bsdName = "sda", .properties = {Dict::make()}}};
    auto out = Array::make({"kept"});
    testing::internal::CaptureStdout();
    // The failure shows only in the printed message; the return value stays 0 and earlier contents
    // of the array survive.
    EXPECT_EQ(FindMediaMain(*out, registry), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "IOServiceGetMatchingServices returned 0x00000002\n");
    ASSERT_EQ(out->count(), 1u);
    EXPECT_EQ(out->objectAtIndex(0).string(), "kept");

    // It starts with one medium, so being empty afterwards proves that a failed query clears it.
    // Unlike FindMediaMain, FindMedia returns the error itself.
    MediaIterator iterator{MediaRegistry::Medium{}};
    testing::internal::CaptureStdout();
    EXPECT_EQ(FindMedia(iterator, registry), ENOENT);
    // The capture has to be ended even though its text is not needed here.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(iterator.empty());
}

// Builds a complete entry with all six keys. Tests compare it as a whole, so a missing or surplus
// key fails as well as a wrong value.
DictRef mountEntry(const char* mountedPath, const char* name, const char* source, uint32_t major, uint32_t minor,
    const char* type)
{
    return Dict::make({{"Mounted Path", mountedPath}, {"Volume Name", name}, {"Volume Path", source},
        {"BSD Major", Value::unsignedInteger(major)}, {"BSD Minor", Value::unsignedInteger(minor)},
        {"File System Type", type}});
}

TEST(VolumeList, OneEntryPerMountedFileSystem)
{
    FakeSystemTree tree;
    SampleMachine::build(tree);
    auto finalArrayForVolumes = Array::make();
    volumeList(*finalArrayForVolumes, LinuxMountTable(tree.root()));

    // The bind mount of /DCIM and the second mount of sdb1 at /mnt/stick are left out.
    DictRef expected[] = {
        mountEntry("/", "", "/dev/root", 8, 3, "ext4"),
        mountEntry("/proc", "proc", "proc", 0, 21, "proc"),
        mountEntry("/media/user/Mac Data", "Mac Data", "/dev/sda1", 8, 1, "hfsplus"),
        mountEntry("/mnt/nvme", "nvme", "/dev/nvme0n1p1", 259, 1, "hfsplus"),
        mountEntry("/media/user/CARD", "CARD", "/dev/mmcblk0p1", 179, 1, "vfat"),
        mountEntry("/media/user/FLAT", "FLAT", "/dev/mmcblk1", 179, 8, "vfat"),
        mountEntry("/media/user/STICK", "STICK", "/dev/sdb1", 8, 17, "vfat"),
        mountEntry("/srv/data", "data", "/dev/mapper/vg-data", 253, 0, "ext4"),
        mountEntry("/run/user/1000", "1000", "tmpfs", 0, 45, "tmpfs"),
    };
    // Checked first because the loop indexes both lists by the same position, which also makes the
    // order part of the expectation.
    ASSERT_EQ(finalArrayForVolumes->count(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(finalArrayForVolumes->objectAtIndex(i), Value(expected[i]));
}

TEST(VolumeList, AFileSystemMountedTwiceIsListedAtItsWholeTree)
{
    using Mount = MountTable::Mount;
    // Mounts with the same major and minor number are one file system. A mount whose root is "/"
    // shows the whole tree and replaces one that shows only a folder; between two whole trees the
    // earlier stays. In the third case /media/a therefore replaces /srv/x, and /media/b is left
    // out.
    struct Case {
        const char* what;
        std::vector<Mount> mounts;
        std::vector<std::string> listed;
    } cases[] = {
        {"bind of a folder after the mount", {{"/media/a", "/", 8, 1}, {"/srv/x", "/DCIM", 8, 1}}, {"/media/a"}},
        {"only a bind of a folder is left", {{"/srv/x", "/DCIM", 8, 1}}, {"/srv/x"}},
        {"whole tree after a folder", {{"/srv/x", "/DCIM", 8, 1}, {"/media/a", "/", 8, 1}, {"/media/b", "/", 8, 1}},
            {"/media/a"}},
        {"two file systems", {{"/media/a", "/", 8, 1}, {"/media/b", "/", 8, 2}}, {"/media/a", "/media/b"}},
    };
    for (const auto& c : cases) {
        ScriptedMountTable table;
        table.list = c.mounts;
        auto entries = Array::make();
        volumeList(*entries, table);
        std::vector<std::string> listed;
        for (const auto& e : entries->items())
            listed.push_back(e.dict()->stringForKey("Mounted Path"));
        EXPECT_EQ(listed, c.listed) << c.what;
    }
}

TEST(FindVolumeNames, NamesEachEntryFromItsLinkOrMountPoint)
{
    ScriptedMountTable table;
    table.list = {{.mountPoint = "/", .root = "/", .major = 8, .minor = 3, .fileSystemType = "hfsplus",
                      .source = "/dev/sda3"},
        {.mountPoint = "relative", .root = "/", .major = 8, .minor = 4, .fileSystemType = "vfat",
            .source = "/dev/sda4"},
        {.mountPoint = "/media/trailing/", .root = "/", .major = 8, .minor = 5, .fileSystemType = "vfat",
            .source = "/dev/sda5"}};
    // The name is what follows the last slash, taken from the link if there is one. "relative" has
    // no slash and is used whole, while "/media/trailing/" ends in one and gives an empty name.
    // Values already present are kept, and an item that is no dictionary is passed over.
    auto entries = Array::make({
        Dict::make({{"Mounted Path", "/"}, {"Symlink Name", "/Volumes/Macintosh Disk"}}),
        Dict::make({{"Mounted Path", "relative"}}),
        Dict::make({{"Mounted Path", "/media/trailing/"}}),
        Dict::make({{"Mounted Path", "/"}, {"Volume Name", "kept"}, {"Volume Path", "kept too"}}),
        Value("not an entry"),
    });
    FindVolumeNames(*entries, table);

    struct Row {
        const char* name;
        const char* path;
    } rows[] = {{"Macintosh Disk", "/dev/sda3"}, {"relative", "/dev/sda4"}, {"", "/dev/sda5"}, {"kept", "kept too"}};
    // Covers the four dictionaries; the plain string at index 4 is checked after the loop.
    for (size_t i = 0; i < std::size(rows); ++i) {
        DictRef e = entries->objectAtIndex(i).dict();
        EXPECT_EQ(e->stringForKey("Volume Name"), rows[i].name) << i;
        EXPECT_EQ(e->stringForKey("Volume Path"), rows[i].path) << i;
    }
    EXPECT_EQ(entries->objectAtIndex(4).string(), "not an entry");
}

TEST(FindVolumeNames, TheFileSystemMountedLastAtAPointIsTheOneSeen)
{
    ScriptedMountTable table;
    // Both file systems sit on the same mount point. The later one hides the earlier, so a search
    // that stopped at the first match would report the wrong device.
    table.list = {{.mountPoint = "/mnt", .root = "/", .major = 8, .minor = 1, .fileSystemType = "vfat",
                      .source = "/dev/sda1"},
        {.mountPoint = "/mnt", .root = "/", .major = 8, .minor = 17, .fileSystemType = "hfsplus",
            .source = "/dev/sdb1"}};
    auto entries = Array::make({Dict::make({{"Mounted Path", "/mnt"}})});
    FindVolumeNames(*entries, table);
    // The entry held only its path before the call, so this also shows that the numbers and the
    // type are filled in.
    EXPECT_EQ(entries->objectAtIndex(0), Value(mountEntry("/mnt", "mnt", "/dev/sdb1", 8, 17, "hfsplus")));
}

TEST(FindVolumeNames, FailedStatisticsLeaveTheDeviceOut)
{
    // The lookup fails in two ways: the table is fine but has no such mount point, or the table
    // itself reports an error although the mount point is in its list.
    struct Case {
        int tableStatus;
        const char* mountedPath;
        const char* message;
    } cases[] = {
        {0, "/media/gone", "statfs failed: No such file or directory\n"},
        {EACCES, "/mnt", "statfs failed: Permission denied\n"},
    };
    for (const auto& c : cases) {
        ScriptedMountTable table;
        table.status = c.tableStatus;
        table.list = {{.mountPoint = "/mnt", .root = "/", .major = 8, .minor = 1, .fileSystemType = "vfat",
            .source = "/dev/sda1"}};
        auto entries = Array::make({Dict::make({{"Mounted Path", c.mountedPath}})});
        testing::internal::CaptureStderr();
        FindVolumeNames(*entries, table);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        DictRef e = entries->objectAtIndex(0).dict();
        // The name needs nothing but the path, so it is set even when the device cannot be found.
        EXPECT_EQ(e->stringForKey("Volume Name"), Strings::lastPathComponent(c.mountedPath));
        EXPECT_EQ(e->count(), 2u) << "its mount point and name only";
    }
}

TEST(FindVolumeNames, LongMountPointsAreNamedUpToWhatTheSystemCanName)
{
    // An HFS+ name of 255 UTF-16 units takes up to 765 bytes of UTF-8 under /media/<user>/.
    std::string longName(600, 'n');
    // The path has 12 + 600 = 612 bytes, which is long but below PATH_MAX, so it must be named in
    // full.
    std::string longPoint = "/media/user/" + longName;
    // With its slash this path is one byte longer than PATH_MAX.
    std::string tooLong = "/" + std::string(PATH_MAX, 'x');
    ScriptedMountTable table;
    // The minor numbers differ so that neither mount is taken for a second mount of the other.
    table.list = {{.mountPoint = longPoint, .root = "/", .major = 8, .minor = 1, .fileSystemType = "hfsplus",
                      .source = "/dev/sda1"},
        {.mountPoint = tooLong, .root = "/", .major = 8, .minor = 2, .fileSystemType = "vfat",
            .source = "/dev/sda2"}};
    auto entries = Array::make();
    volumeList(*entries, table);
    ASSERT_EQ(entries->count(), 2u);
    EXPECT_EQ(entries->objectAtIndex(0).dict()->stringForKey("Volume Name"), longName);
    EXPECT_EQ(entries->objectAtIndex(0).dict()->stringForKey("Volume Path"), "/dev/sda1");
    // Not even a name is derived here, whereas a mount point that is merely missing from the table
    // still gets one.
    EXPECT_EQ(entries->objectAtIndex(1).dict()->count(), 1u) << "only its mount point";
}

TEST(MediaDiscoveryOnThisMachine, RunsAndGivesWellFormedAnswers)
{
    if (!std::filesystem::exists("/sys/class/block") || !std::filesystem::exists("/proc/self/mountinfo"))
        GTEST_SKIP() << "no /sys or /proc here";
    auto media = Array::make();
    // Without further arguments the functions ask the real system. The number of media is left
    // open, since a machine may have no writable one.
    FindMediaMain(*media);
    for (const auto& item : media->items()) {
        ASSERT_TRUE(item.isArray());
        EXPECT_GE(item.array()->count(), 1u);
        // The medium itself and at most four ancestors.
        EXPECT_LE(item.array()->count(), 5u);
        EXPECT_TRUE(item.array()->objectAtIndex(0).dict()->boolForKey("Writable"));
    }
    auto volumes = Array::make();
    volumeList(*volumes);
    // A running system has at least its root file system mounted, so an empty list would be an
    // error.
    EXPECT_FALSE(volumes->empty());
    for (const auto& item : volumes->items()) {
        DictRef e = item.dict();
        // Stops before the checks below would go through a null reference if an item were no
        // dictionary.
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->contains("Volume Name"));
        EXPECT_TRUE(e->contains("Volume Path"));
        EXPECT_FALSE(e->stringForKey("File System Type").empty());
    }
}

} // namespace
