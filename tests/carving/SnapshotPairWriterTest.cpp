// The snapshot pair's place and its writing: a crash between any two steps leaves a pair that
// a reader can take (the old one, the new data with the old position, or the new one).

#include "FoldersAbove.h"
#include "SnapshotPair.h"
#include "SnapshotPairWriter.h"
#include "SnapshotPlace.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as empty, the same as a file of no bytes, so a test that must
// tell the two apart asks fs::exists as well.
std::vector<uint8_t> contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The expected bytes come from the writer's own encoder, so the tests hold the files to that
// encoding without fixing a byte order here.
std::vector<uint8_t> positionBytes(uint64_t unit)
{
    uint8_t bytes[8];
    SnapshotPairWriter::encodePosition(unit, bytes);
    return {bytes, bytes + 8};
}

// The members are built in the order they are declared, and bin, data, info and check each use one
// declared before them, so that order must stay.
struct Folder {
    TempDir root;
    fs::path bin = root.path() / "bin";
    fs::path data = bin / SnapshotPlace::dataFileName;
    fs::path info = bin / SnapshotPlace::infoFileName;
    TrustedFolder::FolderCheck check = trustingFoldersAbove(root.path(), geteuid());
    Folder()
    {
        // create_directories makes folders under the process's umask, so both modes are then set
        // outright. With 0755 neither group nor others may write, the state from which a test adds
        // others_write.
        fs::create_directories(bin);
        fs::permissions(root.path(), fs::perms(0755));
        fs::permissions(bin, fs::perms(0755));
    }
    // Each call makes its own TrustedFolder, so a mode changed between two calls is met by a
    // folder object that knows nothing of the earlier one.
    SnapshotPairWriter::Result write(const std::vector<uint8_t>& bytes, uint64_t unit, bool resumed,
        SnapshotPairWriter::Hooks hooks = {}) const
    {
        TrustedFolder folder(bin.string(), geteuid(), check);
        // The data counts as filled if one ::write takes the whole buffer; a short write is a
        // failure. An empty buffer succeeds, since 0 bytes written equals size 0.
        return SnapshotPairWriter::write(
            folder, [&](int fd) { return ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }, unit,
            resumed, hooks);
    }
};

} // namespace

TEST(SnapshotPlace, BinWhenTrustedElseAFolderOfItsOwnUnderVarLib)
{
    Folder f;
    fs::path state = f.root.path() / "var-lib";
    fs::create_directories(state);
    fs::permissions(state, fs::perms(0755));
    SnapshotPlace::Rules rules{geteuid(), f.check, state.string()};

    EXPECT_EQ(SnapshotPlace::folder(f.bin.string(), rules), f.bin.string());

    // From here on bin stays writable by others, so each later answer depends on the state folder
    // alone.
    fs::permissions(f.bin, fs::perms::others_write, fs::perm_options::add);
    const fs::path own = state / SnapshotPlace::stateFolderName;
    EXPECT_EQ(SnapshotPlace::folder(f.bin.string(), rules), own.string());
    // The folder was made by the call above, not by the test, so its mode is the one SnapshotPlace
    // gave it.
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_EQ(SnapshotPlace::folder(f.bin.string(), rules), own.string()) << "found again once made";

    fs::permissions(own, fs::perms(0750));
    EXPECT_EQ(SnapshotPlace::folder(f.bin.string(), rules), "") << "a folder others may enter is not taken";
    fs::remove(own);
    // The link can be made only once the real folder of that name is gone. Removing it works
    // because it is still empty, and the later remove takes away the link, not bin.
    fs::create_directory_symlink(f.bin, own);
    EXPECT_EQ(SnapshotPlace::folder(f.bin.string(), rules), "") << "nor a link";
    fs::remove(own);
    fs::permissions(state, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(SnapshotPlace::folder(f.bin.string(), rules), "") << "nor a folder in one others may write";
}

TEST(SnapshotPairWriter, WritesBothFilesOwnerOnlyWithTheFirstUnit)
{
    Folder f;
    ASSERT_TRUE(f.write({1, 2, 3}, 77, false).written);
    EXPECT_EQ(contents(f.data), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(contents(f.info), positionBytes(77)) << "never empty: an empty file would restart from the start";
    EXPECT_EQ(fs::status(f.data).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(fs::status(f.info).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.bin), fs::directory_iterator()), 2) << "no temporary left";
}

// Each row writes an old pair, stops a second write after one step, compares what is on disk, then
// lets a third write run to its end.
TEST(SnapshotPairWriter, ACrashAfterAnyStepLeavesAReadablePair)
{
    using Step = SnapshotPairWriter::Step;
    struct Row {
        Step stopAfter;
        bool resumed;
        // What the pair then holds: the old pair, the new data with the old position, the
        // new pair, or (a fresh search) nothing that would be resumed.
        std::vector<uint8_t> data;
        std::vector<uint8_t> info;
    };
    const std::vector<uint8_t> oldData{9, 9}, newData{1, 2, 3};
    // Both writes of a row use unit 5, so the old and the new position are the same eight bytes.
    const std::vector<uint8_t> oldInfo = positionBytes(5), newInfo = positionBytes(5);
    // A resumed write keeps the old pair until the data is renamed. A fresh one has already lost
    // the old position by DataSynced, so new data never stands beside a position from an earlier
    // search.
    const Row rows[] = {
        {Step::DataFilled, true, oldData, oldInfo},
        {Step::DataSynced, true, oldData, oldInfo},
        {Step::PositionSynced, true, oldData, oldInfo},
        {Step::DataRenamed, true, newData, oldInfo},
        {Step::PositionRenamed, true, newData, newInfo},
        {Step::DataSynced, false, {}, {}},
        {Step::DataRenamed, false, newData, {}},
        {Step::PositionRenamed, false, newData, positionBytes(5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "after step " << int(row.stopAfter) << (row.resumed ? " resumed" : ""));
        Folder f;
        ASSERT_TRUE(f.write(oldData, 5, false).written);
        // The hook's false ends the write right after the named step, which stands in for the
        // crash.
        SnapshotPairWriter::Hooks hooks{[&](Step step) { return step != row.stopAfter; }};
        f.write(newData, 5, row.resumed, hooks);
        EXPECT_EQ(contents(f.data), row.data);
        // An empty info in a row means that the file must be absent, which contents alone could
        // not show.
        EXPECT_EQ(fs::exists(f.info), !row.info.empty());
        if (!row.info.empty())
            EXPECT_EQ(contents(f.info), row.info);
        // The next writer takes over whatever temporaries the crash left.
        ASSERT_TRUE(f.write(newData, 6, true).written);
        // Unit 6 differs from the 5 written before, so a position left from the stopped write
        // would show.
        EXPECT_EQ(contents(f.info), positionBytes(6));
        EXPECT_EQ(std::distance(fs::directory_iterator(f.bin), fs::directory_iterator()), 2);
    }
}

TEST(SnapshotPairWriter, RefusesAnUntrustedFolderAndALinkInPlaceOfATemporary)
{
    Folder f;
    fs::permissions(f.bin, fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(f.write({1}, 0, false).written);
    // Without the mode put back, the write below would be refused for the folder and the link
    // would not be tested.
    fs::permissions(f.bin, fs::perms::others_write, fs::perm_options::remove);

    TempDir elsewhere;
    const fs::path target = elsewhere.path() / "target";
    // The link's target does not exist. A writer that opened the temporary through the link and
    // created it would make the target appear, which the check on target would catch.
    fs::create_symlink(target, f.bin / ".KavroMediaAutoRecoveryInfo.dat.new");
    ASSERT_TRUE(f.write({1}, 3, false).written) << "a stale link is deleted, not followed";
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(contents(f.info), positionBytes(3));
}

TEST(SnapshotPair, APositionRecordReplacesTheFileWhole)
{
    Folder f;
    ASSERT_TRUE(f.write({}, 0, false).written);
    SnapshotPair pair(f.data.string(), f.info.string());
    ASSERT_TRUE(pair.hasPositionFile());
    // All eight bytes of this number differ, so a lost or swapped one shows. The 9 recorded next
    // must leave none of them behind.
    pair.recordPosition(0x0102030405060708ull);
    EXPECT_EQ(contents(f.info), positionBytes(0x0102030405060708ull));
    pair.recordPosition(9);
    EXPECT_EQ(contents(f.info), positionBytes(9));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.bin), fs::directory_iterator()), 2);
}
