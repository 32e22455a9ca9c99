#include "DesktopOpener.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The program started for the desktop writes nowhere we read: all three of its standard
// streams are /dev/null, not our terminal, log or pipes.
TEST(DesktopOpener, TheProgramStartedGetsDevNullForItsStandardStreams)
{
    TempDir dir;
    std::string report = dir.file("streams");
    // $$ in a command substitution is still the started shell, whose streams are untouched.
    const char* script = "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); c=$(readlink /proc/$$/fd/2);"
                         " printf '%s\\n' \"$a\" \"$b\" \"$c\" > \"$1.part\" && mv \"$1.part\" \"$1\"";
    DesktopOpener::Command command{"/bin/sh", {"sh", "-c", script, "sh", report}, {"PATH=/usr/bin:/bin"}};
    ASSERT_EQ(DesktopOpener::start(command), 0);
    for (int i = 0; i < 1000 && !std::filesystem::exists(report); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(report);
    std::string line;
    int streams = 0;
    for (; std::getline(in, line); ++streams)
        EXPECT_EQ(line, "/dev/null") << "stream " << streams;
    EXPECT_EQ(streams, 3);
}

TEST(DesktopOpener, AProgramThatCannotStartGivesItsError)
{
    EXPECT_NE(DesktopOpener::start({"/nonexistent/xdg-open", {"xdg-open", "file:///"}, {}}), 0);
}

} // namespace
