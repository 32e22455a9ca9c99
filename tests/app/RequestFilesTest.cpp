/*
 * Checks how request files left in the application folder are taken up: an open request names a
 * session file in UTF-16, while a bring-front request is an empty file. Each table row builds a
 * fresh Layout under a temporary folder, changes something in it and passes the folder and its
 * rules to RequestFiles. Two refusals are kept apart: a bad request in an acceptable folder is
 * Rejected, whereas a folder that others control gives FolderUntrusted and its files are left in
 * place. Rows that give files to other users run only as root.
 */
#include "FoldersAbove.h"
#include "LogCapture.h"
#include "RequestFileBytes.h"
#include "RequestFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Neither id needs an account on the machine, since chown takes plain numbers.
constexpr uid_t kInvokingUid = 4242;
constexpr uid_t kStrangerUid = 4343;

// An application folder in a folder of its own (as in /opt), with a session file beside
// them; rows put their request in it.
struct Layout {
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    TempDir root;
    std::string parent = (root.path() / "opt").string();
    std::string folder = parent + "/vyn-file-recovery";
    std::string session = (root.path() / "Saved Scan.kvd").string();
    std::string request = folder + "/openFile.dat";
    RequestFiles::Rules rules;

    Layout()
    {
        fs::create_directories(folder);
        // New folders get their mode from the umask. With a umask of 002 they would be 0775,
        // writable by the group, and rows meant to pass would be refused.
        fs::permissions(parent, fs::perms(0755));
        fs::permissions(folder, fs::perms(0755));
        root.write("Saved Scan.kvd", {0});
        // The user running the tests stands in for root, so files made here count as root's own
        // and the rows without a change of owner work for an ordinary user.
        rules.rootUid = geteuid();
        rules.invokingUid = kInvokingUid;
        rules.sessionExtension = "kvd";
        // The temporary folder usually lies below one that anybody may write, such as /tmp. The
        // last test shows that without this check such a place ends in FolderUntrusted before the
        // request itself matters.
        rules.folderCheck = trustingFoldersAbove(root.path(), geteuid());
    }
    void write(const std::vector<uint8_t>& bytes, fs::perms mode = fs::perms(0644)) const
    {
        root.write("opt/vyn-file-recovery/openFile.dat", bytes);
        // Set after writing, because the mode of a new file depends on the umask.
        fs::permissions(request, mode);
    }
};

bool exists(const std::string& path)
{
    // Looks at the entry itself and not at what a link points to, so a link whose target is gone
    // still counts as present.
    return fs::exists(fs::symlink_status(path));
}

} // namespace

TEST(RequestFiles, OpenRequestsAreCheckedBeforeUse)
{
    using Status = RequestFiles::Status;
    struct Row {
        const char* name;
        // Returns void because the ASSERT macros used in some rows need a function without a
        // result.
        std::function<void(Layout&)> arrange;
        Status status;
        bool needsRoot = false; // rows that hand files to other users
    } rows[] = {
        {"big-endian text", [](Layout& l) { l.write(utf16Bytes(l.session)); }, Status::Accepted},
        {"little-endian with a mark", [](Layout& l) { l.write(utf16Bytes(l.session, true, true)); }, Status::Accepted},
        {"big-endian with a mark", [](Layout& l) { l.write(utf16Bytes(l.session, false, true)); }, Status::Accepted},
        {"owned by the invoking user",
            [](Layout& l) {
                l.write(utf16Bytes(l.session));
                ASSERT_EQ(chown(l.request.c_str(), kInvokingUid, kInvokingUid), 0);
            },
            Status::Accepted, true},
        {"owned by another user",
            [](Layout& l) {
                l.write(utf16Bytes(l.session));
                ASSERT_EQ(chown(l.request.c_str(), kStrangerUid, kStrangerUid), 0);
            },
            Status::Rejected, true},
        {"group may write", [](Layout& l) { l.write(utf16Bytes(l.session), fs::perms(0664)); }, Status::Rejected},
        {"others may write", [](Layout& l) { l.write(utf16Bytes(l.session), fs::perms(0646)); }, Status::Rejected},
        {"a symbolic link",
            [](Layout& l) {
                // The link's target is a well-formed request, so the link is the one thing to
                // refuse.
                std::string real = l.root.write("elsewhere.dat", utf16Bytes(l.session));
                fs::create_symlink(real, l.request);
            },
            Status::Rejected},
        {"a named pipe", [](Layout& l) { ASSERT_EQ(mkfifo(l.request.c_str(), 0644), 0); }, Status::Rejected},
        {"over 4 KiB",
            [](Layout& l) {
                auto bytes = utf16Bytes(l.session);
                // 4098 is the first even count above 4096, so the rule about odd byte counts plays
                // no part in this row.
                bytes.resize(4098, 0);
                l.write(bytes);
            },
            Status::Rejected},
        {"an odd byte count",
            [](Layout& l) {
                auto bytes = utf16Bytes(l.session);
                // Each unit gives two bytes, so one more always makes the count odd.
                bytes.push_back(0);
                l.write(bytes);
            },
            Status::Rejected},
        {"empty", [](Layout& l) { l.write({}); }, Status::Rejected},
        {"a relative path", [](Layout& l) { l.write(utf16Bytes("Saved Scan.kvd")); }, Status::Rejected},
        {"a missing file", [](Layout& l) { l.write(utf16Bytes(l.session + ".gone.kvd")); }, Status::Rejected},
        {"a folder",
            [](Layout& l) {
                // The name carries the expected extension, which leaves the kind of the entry as
                // the ground for refusal.
                fs::create_directory(l.root.path() / "Folder.kvd");
                l.write(utf16Bytes((l.root.path() / "Folder.kvd").string()));
            },
            Status::Rejected},
        {"another variant's extension",
            [](Layout& l) { l.write(utf16Bytes(l.root.write("Saved Scan.kvdb", {0}))); }, Status::Rejected},
        {"a NUL inside",
            [](Layout& l) { l.write(utf16Bytes(l.session + std::string(1, '\0') + "/etc/shadow")); }, Status::Rejected},
        {"no request", [](Layout&) {}, Status::Absent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && geteuid() != 0) {
            // GTEST_SKIP would end the whole test, so a single row is passed over with a printed
            // line instead.
            std::cout << "[ SKIPPED  ] row \"" << row.name << "\" needs root to hand a file to another user\n";
            continue;
        }
        Layout layout;
        row.arrange(layout);
        // An ASSERT inside the row's lambda leaves only the lambda; this stops the test before it
        // judges a half-built layout.
        ASSERT_FALSE(HasFatalFailure());
        RequestFiles::OpenRequest request = RequestFiles::takeOpenFileRequest(layout.folder, layout.rules);
        EXPECT_EQ(request.status, row.status);
        EXPECT_EQ(request.sessionPath, row.status == Status::Accepted ? layout.session : "");
        EXPECT_FALSE(exists(layout.request)) << "taken or not, the request is deleted";
    }
}

TEST(RequestFiles, RequestsInAFolderOthersControlAreLeftAlone)
{
    struct Row {
        const char* name;
        // Because this returns a value, rows can use EXPECT but not ASSERT.
        std::function<std::string(Layout&)> arrange; // gives the folder to read
        bool needsRoot = false;
    } rows[] = {
        {"group may write", [](Layout& l) {
             fs::permissions(l.folder, fs::perms(0775));
             return l.folder;
         }},
        {"others may write", [](Layout& l) {
             fs::permissions(l.folder, fs::perms(0757));
             return l.folder;
         }},
        {"owned by another user",
            [](Layout& l) {
                EXPECT_EQ(chown(l.folder.c_str(), kInvokingUid, kInvokingUid), 0);
                return l.folder;
            },
            true},
        {"reached through a symbolic link", [](Layout& l) {
             std::string link = (l.root.path() / "link").string();
             // The real folder keeps its good owner and mode; only the way to it is changed.
             fs::create_symlink(l.folder, link);
             return link;
         }},
        {"a folder above it others may write", [](Layout& l) {
             fs::permissions(l.parent, fs::perms(0757));
             return l.folder;
         }},
        {"a folder above it owned by another user",
            [](Layout& l) {
                EXPECT_EQ(chown(l.parent.c_str(), kInvokingUid, kInvokingUid), 0);
                return l.folder;
            },
            true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && geteuid() != 0)
            continue;
        Layout layout;
        // Both requests would be accepted in an unchanged folder, so the refusals below come from
        // the folder alone.
        layout.write(utf16Bytes(layout.session));
        layout.root.write("opt/vyn-file-recovery/bringFrontFile.dat", {});
        std::string folder = row.arrange(layout);
        EXPECT_FALSE(RequestFiles::hasOpenRequest(folder, layout.rules));
        EXPECT_EQ(RequestFiles::takeOpenFileRequest(folder, layout.rules).status, RequestFiles::Status::FolderUntrusted);
        EXPECT_FALSE(RequestFiles::takeBringFrontRequest(folder, layout.rules));
        EXPECT_TRUE(exists(layout.request));
        // Looked up through layout.folder and not the folder passed in, which may be the link.
        EXPECT_TRUE(exists(layout.folder + "/bringFrontFile.dat"));
    }

    // The counterpart in an unchanged folder: the same empty file is taken once and deleted, so
    // asking a second time gives false.
    Layout trusted;
    trusted.root.write("opt/vyn-file-recovery/bringFrontFile.dat", {});
    EXPECT_TRUE(RequestFiles::takeBringFrontRequest(trusted.folder, trusted.rules));
    EXPECT_FALSE(exists(trusted.folder + "/bringFrontFile.dat"));
    EXPECT_FALSE(RequestFiles::takeBringFrontRequest(trusted.folder, trusted.rules));
}

// Each way a user who owns something on the way could make the program, as root, read or
// delete what it should not: refused.
TEST(RequestFiles, TrustCheckRefusesWhatAnotherUserCouldSwap)
{
    using Status = RequestFiles::Status;
    struct Row {
        const char* name;
        std::function<void(Layout&)> arrange;
        Status status;
    } rows[] = {
        {"a folder above swapped for a symbolic link",
            [](Layout& l) {
                l.write(utf16Bytes(l.session));
                // The renamed folder keeps its owner and mode, and the old path still leads to the
                // request through the link. Only a check that looks at each step without following
                // links can notice the swap.
                fs::rename(l.parent, l.root.path() / "elsewhere");
                fs::create_directory_symlink(l.root.path() / "elsewhere", l.parent);
            },
            Status::FolderUntrusted},
        {"a request that is an empty folder", [](Layout& l) { fs::create_directory(l.request); }, Status::Rejected},
        {"a request that is a folder with a file in it",
            [](Layout& l) {
                fs::create_directory(l.request);
                // A folder with something in it cannot be removed by a plain delete, so this
                // request may stay behind. It must still not be reported as waiting afterwards.
                l.root.write("opt/vyn-file-recovery/openFile.dat/inside", {1});
            },
            Status::Rejected},
        {"a named session that is a symbolic link",
            [](Layout& l) {
                std::string linked = (l.root.path() / "Linked.kvd").string();
                // The target is the valid session of the layout, so the refusal concerns the link
                // and not what it leads to.
                fs::create_symlink(l.session, linked);
                l.write(utf16Bytes(linked));
            },
            Status::Rejected},
        {"a named session that links to a file of the system",
            [](Layout& l) {
                std::string linked = (l.root.path() / "shadow.kvd").string();
                fs::create_symlink("/etc/passwd", linked);
                l.write(utf16Bytes(linked));
            },
            Status::Rejected},
        {"a named session that is a pipe",
            [](Layout& l) {
                std::string pipe = (l.root.path() / "Pipe.kvd").string();
                // Opening a pipe for reading blocks until a writer comes, so a check that opened
                // it in the ordinary way would hang here.
                ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
                l.write(utf16Bytes(pipe));
            },
            Status::Rejected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Layout layout;
        row.arrange(layout);
        ASSERT_FALSE(HasFatalFailure());
        // Created after the row is arranged, so that only lines logged while taking the request
        // are counted.
        LogCapture log;
        RequestFiles::OpenRequest request = RequestFiles::takeOpenFileRequest(layout.folder, layout.rules);
        EXPECT_EQ(request.status, row.status);
        EXPECT_EQ(request.sessionPath, "");
        EXPECT_EQ(log.lines().size(), row.status == Status::Rejected ? 1u : 0u);
        // What stays is not taken up again: a watcher asks every few seconds.
        EXPECT_FALSE(RequestFiles::hasOpenRequest(layout.folder, layout.rules));
    }
}

TEST(RequestFiles, TheProgramsOwnCheckTrustsNoFolderUnderTheTemporaryFolder)
{
    Layout layout;
    layout.write(utf16Bytes(layout.session));
    // An empty check makes RequestFiles fall back on the program's own rule for the folders above.
    layout.rules.folderCheck = {};
    struct stat temporary {};
    ASSERT_EQ(stat(fs::temp_directory_path().c_str(), &temporary), 0);
    // The temporary folder may be a private one on some machines, so the refusal is expected only
    // where others may write. The usual mode 1777 has that bit set despite its sticky bit.
    if (temporary.st_mode & S_IWOTH) {
        EXPECT_EQ(RequestFiles::takeOpenFileRequest(layout.folder, layout.rules).status,
            RequestFiles::Status::FolderUntrusted);
    }
    EXPECT_TRUE(TrustedFolder("/", geteuid()).trusted());
    EXPECT_FALSE(TrustedFolder("relative/path", geteuid()).trusted());
    // This path leads to the very folder of the layout, and is refused because of the ".." in it.
    EXPECT_FALSE(TrustedFolder(layout.parent + "/../opt/vyn-file-recovery", geteuid(), layout.rules.folderCheck).trusted());
}
