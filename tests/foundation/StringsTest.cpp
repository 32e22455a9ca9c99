/*
 * Checks the path and text helpers in Strings against literal expected results. The two path tests
 * walk tables of cases and stream the inputs into each failure message, because the loop's
 * assertion text alone would not tell which row failed. The last test makes single calls. Nothing
 * is shared between tests, so a new rule needs just a new row or line.
 */
#include "Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, PathComponents)
{
    // Trailing slashes are dropped before splitting and repeated ones count as one: "a//b.c/"
    // gives "b.c", parent "a", extension "c". A dot that starts or ends the name yields no
    // extension.
    struct {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
    } cases[] = {
        {"/Volumes/Disk/photo.JPG", "photo.JPG", "/Volumes/Disk", "JPG"},
        {"/Volumes/Disk/", "Disk", "/Volumes", ""},
        {"/Volumes", "Volumes", "/", ""},
        {"/", "/", "/", ""},
        {"//", "/", "/", ""},
        {"", "", "", ""},
        {"photo.tar.gz", "photo.tar.gz", "", "gz"},
        {"a//b.c/", "b.c", "a", "c"},
        {"/dir.d/.profile", ".profile", "/dir.d", ""},
        {"name.", "name.", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Strings::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(Strings::stringByDeletingLastPathComponent(c.path), c.parent) << c.path;
        EXPECT_EQ(Strings::pathExtension(c.path), c.extension) << c.path;
    }
}

TEST(Strings, AppendingPathComponentJoinsWithOneSlash)
{
    struct {
        const char* path;
        const char* component;
        const char* expected;
    } cases[] = {
        {"/tmp", "file1.jpg", "/tmp/file1.jpg"},
        {"/tmp/", "/file1.jpg", "/tmp/file1.jpg"},
        {"/", "tmp", "/tmp"},
        {"", "tmp", "tmp"},
        {"/tmp", "", "/tmp"},
        {"tmp", "a/b", "tmp/a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Strings::stringByAppendingPathComponent(c.path, c.component), c.expected)
            << c.path << " + " << c.component;
}

TEST(Strings, PrefixSuffixCaseAndTrim)
{
    EXPECT_TRUE(Strings::hasPrefix("/dev/sda1", "/dev/"));
    EXPECT_FALSE(Strings::hasPrefix("/de", "/dev/"));
    EXPECT_TRUE(Strings::hasSuffix("photo.jpg", ".jpg"));
    EXPECT_FALSE(Strings::hasSuffix("jpg", ".jpg"));
    EXPECT_TRUE(Strings::hasPrefix("x", ""));
    // Lowercasing touches ASCII letters alone: the bytes C3 89, a capital E with acute, come back
    // unchanged.
    EXPECT_EQ(Strings::lowercase("JPG \xC3\x89t\xC3\xA9"), "jpg \xC3\x89t\xC3\xA9");
    EXPECT_EQ(Strings::trim(" \t Macintosh HD\r\n"), "Macintosh HD");
    EXPECT_EQ(Strings::trim(" \n "), "");
}

} // namespace
