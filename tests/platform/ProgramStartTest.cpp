// Our own programs are started only from where no one but root could have put them.

#include "FoldersAbove.h"
#include "ProgramStart.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(ProgramStart, StartsOnlyProgramsNoOneElseCouldChangeWithAGuiEnvironment)
{
    TempDir root;
    fs::permissions(root.path(), fs::perms(0755));
    const fs::path program = root.path() / "tool";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms(0755));
    // The folders above the temporary one are not the test's to choose, so a check made for this
    // root is passed in. The steps below vary only root and what lies in it.
    auto check = trustingFoldersAbove(root.path(), geteuid());
    EXPECT_TRUE(ProgramStart::trustedProgram(program.string(), geteuid(), check));
    fs::permissions(program, fs::perms(0775));
    EXPECT_FALSE(ProgramStart::trustedProgram(program.string(), geteuid(), check)) << "group may write";
    // Back to 0755, so that the link is refused for being a link and not for its target's mode.
    fs::permissions(program, fs::perms(0755));
    fs::create_symlink(program, root.path() / "link");
    EXPECT_FALSE(ProgramStart::trustedProgram((root.path() / "link").string(), geteuid(), check));
    EXPECT_EQ(ProgramStart::start((root.path() / "link").string(), {}, check), -1);
    // The program itself is still 0755, but whoever may write its folder can replace it.
    fs::permissions(root.path(), fs::perms(0777));
    EXPECT_FALSE(ProgramStart::trustedProgram(program.string(), geteuid(), check)) << "in a folder others may write";

    // DISPLAY and PKEXEC_UID pass through, LD_PRELOAD is dropped, and PATH is replaced by a fixed
    // list, so the caller's /tmp has no say in which program is found.
    char a[] = "DISPLAY=:1", b[] = "LD_PRELOAD=/tmp/x.so", c[] = "PKEXEC_UID=1000", d[] = "PATH=/tmp";
    char* env[] = {a, b, c, d, nullptr};
    EXPECT_EQ(ProgramStart::guiEnvironment(env),
        (std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "DISPLAY=:1", "PKEXEC_UID=1000"}));
    // With false the command goes through pkexec and the program becomes its first argument; with
    // true the program is run directly.
    auto command = ProgramStart::commandFor("/opt/p/bin/p", {"kavro", "auto"}, false, env);
    EXPECT_EQ(command.program, ProgramStart::kPkexec);
    EXPECT_EQ(command.arguments, (std::vector<std::string>{"pkexec", "/opt/p/bin/p", "kavro", "auto"}));
    command = ProgramStart::commandFor("/opt/p/bin/p", {"kavro", "auto"}, true, env);
    EXPECT_EQ(command.program, "/opt/p/bin/p");
    EXPECT_EQ(command.arguments, (std::vector<std::string>{"/opt/p/bin/p", "kavro", "auto"}));
}
