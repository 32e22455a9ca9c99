// What saving learns of the file system of a chosen folder.
#include "TargetFileSystem.h"
#include "TempDir.h"
#include "TestMount.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A number outside the two named groups is no error but gives Other, as 0x01021994 does, the magic
// number that the tmpfs test below reads from a real mount.
TEST(TargetFileSystem, KindsByMagic)
{
    using Kind = TargetFileSystem::Kind;
    const std::pair<uint64_t, Kind> kinds[] = {{0xEF53, Kind::Native}, {0x9123683E, Kind::Native},
        {0x58465342, Kind::Native}, {0x482b, Kind::Native}, {0x4d44, Kind::Restricted}, {0x2011BAB0, Kind::Restricted},
        {0x5346544e, Kind::Restricted}, {0x7366746e, Kind::Restricted}, {0x01021994, Kind::Other},
        {0x65735546, Kind::Other}, {0x6969, Kind::Other}};
    for (auto [magic, kind] : kinds)
        EXPECT_EQ(TargetFileSystem::kindOf(magic), kind) << std::hex << magic;
}

TEST(TargetFileSystem, AFolderThatCannotBeOpenedIsNotKnown)
{
    TempDir dir;
    TargetFileSystem t = TargetFileSystem::of(dir.file("missing"));
    // A failed open is reported in the result: error keeps the errno, and known has to be looked
    // at before the other members are used.
    EXPECT_FALSE(t.known);
    EXPECT_EQ(t.error, ENOENT);
}

TEST(TargetFileSystem, ATmpfsGivesItsSpaceItsDeviceAndWhetherItIsWritable)
{
    auto mount = TestMount::tmpfs(1 << 20);
    auto readOnly = TestMount::tmpfs(1 << 20, true);
    // Mounting may not be possible where the tests run, which skips the test with the reason. Once
    // this mount works, the read-only one is required to work too.
    if (!mount->mounted())
        GTEST_SKIP() << mount->why();
    TargetFileSystem t = TargetFileSystem::of(mount->path());
    ASSERT_TRUE(t.known);
    EXPECT_EQ(t.magic, 0x01021994u);
    EXPECT_EQ(t.kind, TargetFileSystem::Kind::Other);
    EXPECT_FALSE(t.hfsPlus);
    // All 1048576 bytes are free only because nothing has been written to the mount yet.
    EXPECT_EQ(t.freeBytes, 1u << 20);
    EXPECT_TRUE(t.writable);
    EXPECT_EQ(t.nameMax, 255u);
    struct stat st {};
    ASSERT_EQ(::stat(mount->path().c_str(), &st), 0);
    EXPECT_EQ(t.device, st.st_dev);

    ASSERT_TRUE(readOnly->mounted());
    EXPECT_FALSE(TargetFileSystem::of(readOnly->path()).writable);
}

TEST(TargetFileSystem, AFatVolumeIsRestricted)
{
    auto mount = TestMount::formatted(TestMount::Format::Fat, 8 << 20);
    if (!mount->mounted())
        GTEST_SKIP() << mount->why();
    TargetFileSystem t = TargetFileSystem::of(mount->path());
    ASSERT_TRUE(t.known);
    EXPECT_EQ(t.kind, TargetFileSystem::Kind::Restricted);
    // Restricted describes the file system, not the mount: such a volume can still be written.
    EXPECT_TRUE(t.writable);
}

TEST(TargetFileSystem, AnExtVolumeIsNative)
{
    auto mount = TestMount::formatted(TestMount::Format::Ext4, 16 << 20);
    if (!mount->mounted())
        GTEST_SKIP() << mount->why();
    TargetFileSystem t = TargetFileSystem::of(mount->path());
    ASSERT_TRUE(t.known);
    EXPECT_EQ(t.kind, TargetFileSystem::Kind::Native);
    // Native covers more than one file system, so whether it is HFS+ is a separate answer.
    EXPECT_FALSE(t.hfsPlus);
    EXPECT_EQ(t.nameMax, 255u);
}

} // namespace
