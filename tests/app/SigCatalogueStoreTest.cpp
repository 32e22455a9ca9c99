/*
 * Checks that the store puts a new file in place of an old one, refuses unsuitable folders, files
 * and names without changing them, and reads back regular files up to a size limit. Each test
 * works in its own temporary folder, on which the fixture opens a store, and compares names and
 * bytes found there with what it expects. The refused writes share one test body fed from a table:
 * a good file is laid down, the case spoils something, and the write must then fail with a single
 * logged reason.
 */
#include "FixtureFiles.h"
#include "LogCapture.h"
#include "OwnFolderOpener.h"
#include "SigCatalogueStore.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

class SigCatalogueStoreTest : public ::testing::Test {
protected:
    SigCatalogueStoreTest() : store(dir.path().string(), ownFolderOpener()) {}
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives names in no set order, so they are sorted to make two
        // listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The store is built from this folder's path, and members are constructed in order of
    // declaration, so dir has to stay above store.
    TempDir dir;
    SigCatalogueStore store;
};

TEST_F(SigCatalogueStoreTest, ReplacesTheFileWhole)
{
    // With a longer old text, writing over it in place without truncating would leave a tail
    // behind "new" and fail the byte comparison.
    dir.write("Sig_FR.dat", bytesOf("the old catalogue, longer than the new one"));
    struct stat before {};
    ASSERT_EQ(stat(dir.file("Sig_FR.dat").c_str(), &before), 0);

    ASSERT_TRUE(store.write("Sig_FR.dat", bytesOf("new")));
    EXPECT_EQ(FixtureFiles::readAll(dir.file("Sig_FR.dat")), bytesOf("new"));
    EXPECT_THAT(entries(), ::testing::ElementsAre("Sig_FR.dat")) << "no temporary file is left";
    struct stat after {};
    ASSERT_EQ(stat(dir.file("Sig_FR.dat").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the old one's name; none was truncated";
    // The mask drops the file type bits but keeps set-user-ID, set-group-ID and sticky, so these
    // must be clear as well.
    EXPECT_EQ(after.st_mode & 07777, 0644u);

    SigCatalogueStore::ReadResult read = store.read("Sig_FR.dat");
    EXPECT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.bytes, bytesOf("new"));
}

TEST_F(SigCatalogueStoreTest, WritesAFileThatWasMissing)
{
    ASSERT_TRUE(store.write("Sig_PR_backup.dat", bytesOf("x")));
    EXPECT_EQ(FixtureFiles::readAll(dir.file("Sig_PR_backup.dat")), bytesOf("x"));
}

// One refused write. prepare runs when a good Sig_FR.dat is already there, file is the name handed
// to the store, and reason has to appear within the logged line.
struct Refusal {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    const char* file;
    const char* reason;
    // GoogleTest finds this by argument lookup and prints the case's name; without it a failure
    // would show the struct's raw bytes.
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class SigCatalogueStoreRefusalTest : public SigCatalogueStoreTest, public ::testing::WithParamInterface<Refusal> {};

INSTANTIATE_TEST_SUITE_P(Writes, SigCatalogueStoreRefusalTest,
    ::testing::Values(
        Refusal{"FolderWritableByGroup", [](const TempDir& d) { chmod(d.path().c_str(), 0770); }, "Sig_FR.dat",
            "the folder is not owned by root or is writable by group or others"},
        Refusal{"FolderWritableByOthers", [](const TempDir& d) { chmod(d.path().c_str(), 0757); }, "Sig_FR.dat",
            "the folder is not owned by root or is writable by group or others"},
        Refusal{"FileIsALink",
            [](const TempDir& d) {
                // The good file moves to "target" and the link takes its name, so reading
                // Sig_FR.dat later follows the link and shows whether the target was overwritten.
                fs::rename(d.file("Sig_FR.dat"), d.file("target"));
                fs::create_symlink(d.file("target"), d.file("Sig_FR.dat"));
            },
            "Sig_FR.dat", "it is not a regular file"},
        Refusal{"FileWritableByOthers", [](const TempDir& d) { chmod(d.file("Sig_FR.dat").c_str(), 0666); },
            "Sig_FR.dat", "it is writable by group or others"},
        Refusal{"FileIsAFolder", [](const TempDir& d) { fs::create_directory(d.file("Sig_AL.dat")); }, "Sig_AL.dat",
            "it is not a regular file"},
        Refusal{"NameIsAPath", [](const TempDir&) {}, "../Sig_FR.dat", "the name is not a file name"}),
    [](const auto& info) { return info.param.name; });

TEST_P(SigCatalogueStoreRefusalTest, LeavesEverythingAsItWasAndSaysWhy)
{
    dir.write("Sig_FR.dat", bytesOf("old"));
    // A fixed mode keeps the umask from adding a write bit that would cause a refusal other than
    // the one the case prepares.
    chmod(dir.file("Sig_FR.dat").c_str(), 0644);
    GetParam().prepare(dir);
    // Listed after prepare, because a case may itself add or rename entries.
    std::vector<std::string> before = entries();

    LogCapture log;
    EXPECT_FALSE(store.write(GetParam().file, bytesOf("new")));
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(FixtureFiles::readAll(dir.file("Sig_FR.dat")), bytesOf("old")) << "nor what a link names";
    // One matcher in ElementsAre also demands exactly one log line, so a refusal that logged twice
    // would fail.
    EXPECT_THAT(log.lines(), ::testing::ElementsAre(::testing::HasSubstr(GetParam().reason)));
}

TEST_F(SigCatalogueStoreTest, ReadsOnlyARegularFileOfBoundedSize)
{
    EXPECT_THAT(store.read("Sig_FR.dat").error, ::testing::HasSubstr("cannot be opened"));
    // The link dangles at first, but its target is a regular file by the time it is read, so the
    // refusal comes from the link itself.
    fs::create_symlink(dir.file("target"), dir.file("link.dat"));
    dir.write("target", bytesOf("catalogue"));
    EXPECT_FALSE(store.read("link.dat").ok());
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(mkfifo(dir.file("fifo.dat").c_str(), 0600), 0);
    EXPECT_THAT(store.read("fifo.dat").error, ::testing::HasSubstr("not a regular file"));
    // Resizing gives the file its length without writing the data. One byte over the limit is
    // refused and exactly the limit is accepted, which fixes the limit as inclusive.
    fs::resize_file(dir.write("huge.dat", {}), SigCatalogueStore::kLargestCatalogue + 1);
    EXPECT_THAT(store.read("huge.dat").error, ::testing::HasSubstr("larger than 16 MiB"));
    fs::resize_file(dir.write("largest.dat", {}), SigCatalogueStore::kLargestCatalogue);
    EXPECT_TRUE(store.read("largest.dat").ok());
}

} // namespace
