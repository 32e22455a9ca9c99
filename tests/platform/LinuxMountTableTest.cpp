/*
 * Checks how the kernel's mountinfo text becomes a list of mounts. parse splits the lines and
 * drops those it cannot read, unescape restores special characters in paths, and mounts() reads
 * the file below a given root and reports a status with the list. The first tests pass text
 * straight in; the later ones go through a fake tree and the real /proc.
 */
#include "FakeSystemTree.h"
#include "LinuxMountTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

TEST(LinuxMountTable, ParsesMountinfoLines)
{
    // The number of optional fields before the lone dash varies: one in the first line, two in the
    // second, none in the third. Type and source therefore have to be counted from the dash. The
    // last line has no newline and must still be read.
    const char* text =
        "28 1 8:3 / / rw,relatime shared:1 - ext4 /dev/root rw\n"
        "29 28 8:1 / /media/user/Mac\\040Data rw,nosuid master:2 shared:7 - hfsplus /dev/sda1 rw,nls=utf8\n"
        "30 28 8:17 /DCIM /srv/with\\011tab\\134slash rw - vfat /dev/disk/by-label/MY\\040STICK rw\n"
        "31 28 0:45 / /run/user/1000 rw,nosuid - tmpfs tmpfs rw,size=1024k\n"
        "32 28 253:0 / /srv/data rw - ext4 /dev/mapper/vg-data rw";
    auto mounts = LinuxMountTable::parse(text);
    struct Row {
        const char* mountPoint;
        const char* root;
        uint32_t major, minor;
        const char* type;
        const char* source;
    } rows[] = {
        {"/", "/", 8, 3, "ext4", "/dev/root"},
        {"/media/user/Mac Data", "/", 8, 1, "hfsplus", "/dev/sda1"},
        {"/srv/with\ttab\\slash", "/DCIM", 8, 17, "vfat", "/dev/disk/by-label/MY STICK"},
        {"/run/user/1000", "/", 0, 45, "tmpfs", "tmpfs"},
        {"/srv/data", "/", 253, 0, "ext4", "/dev/mapper/vg-data"},
    };
    ASSERT_EQ(mounts.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].mountPoint);
        EXPECT_EQ(mounts[i].mountPoint, rows[i].mountPoint);
        EXPECT_EQ(mounts[i].root, rows[i].root);
        EXPECT_EQ(mounts[i].major, rows[i].major);
        EXPECT_EQ(mounts[i].minor, rows[i].minor);
        EXPECT_EQ(mounts[i].fileSystemType, rows[i].type);
        EXPECT_EQ(mounts[i].source, rows[i].source);
    }
}

TEST(LinuxMountTable, SkipsLinesThatDoNotParse)
{
    // Bad lines surround nothing but one good line at the end, so a parser that stopped at the
    // first error would return no mounts. 99999999999 is above 4294967295, the most a 32-bit major
    // can hold.
    const char* text =
        "\n"
        "28 1 8:3 / /\n"                                   // cut short
        "28 1 8:3 / / rw shared:1 ext4 /dev/sda3 rw\n"     // no separator
        "28 1 8-3 / / rw - ext4 /dev/sda3 rw\n"            // no device number
        "28 1 8:x / / rw - ext4 /dev/sda3 rw\n"
        "28 1 99999999999:0 / / rw - ext4 /dev/sda3 rw\n"  // major out of range
        "28 1 8:3 / / rw - ext4\n"                         // no source
        "40 1 8:1 / /ok rw - vfat /dev/sda1 rw\n";
    auto mounts = LinuxMountTable::parse(text);
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].mountPoint, "/ok");
}

TEST(LinuxMountTable, UnescapesOnlyWholeOctalEscapes)
{
    // An escape is a backslash and three octal digits: 040 is 32, a space, and 101 is 65, "A".
    // Shorter ones, or those with an 8, stay as written. The backslash made from 134 must not
    // start a new escape.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\040b", "a b"},
        {"\\134\\040", "\\ "},
        {"end\\04", "end\\04"},
        {"end\\", "end\\"},
        {"bad\\08x", "bad\\08x"},
        {"\\101\\102", "AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxMountTable::unescape(c.in), c.out) << c.in;
}

TEST(LinuxMountTable, MissingTableIsAFailedReading)
{
    FakeSystemTree tree;
    tree.addMount("8:1", "/mnt", "vfat", "/dev/sda1");
    LinuxMountTable table(tree.root());
    // Shows that the table was readable, so the failure below comes from the removal. It also
    // means the file is read again on each call.
    ASSERT_EQ(table.mounts().mounts.size(), 1u);
    std::filesystem::remove(std::filesystem::path(tree.root()) / "proc/self/mountinfo");
    auto gone = table.mounts();
    EXPECT_EQ(gone.status, ENOENT);
    EXPECT_TRUE(gone.mounts.empty());
}

TEST(LinuxMountTableOnThisMachine, GivesWellFormedMounts)
{
    if (!std::filesystem::exists("/proc/self/mountinfo"))
        GTEST_SKIP() << "no /proc here";
    auto all = LinuxMountTable("/").mounts();
    ASSERT_EQ(all.status, 0);
    EXPECT_FALSE(all.mounts.empty()) << "at least /proc itself";
    for (const auto& m : all.mounts) {
        // front() needs a text that is not empty, which holds as parsed fields are never blank
        // between spaces.
        EXPECT_EQ(m.mountPoint.front(), '/') << m.mountPoint;
        EXPECT_FALSE(m.fileSystemType.empty());
        EXPECT_EQ(m.root.front(), '/');
    }
}

} // namespace
