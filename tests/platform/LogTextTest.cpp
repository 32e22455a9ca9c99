/*
 * Checks that text from outside is escaped before logging: control characters and invalid UTF-8
 * become visible escapes, while valid printable text stays as it is.
 */
#include "LogText.h"

#include <gtest/gtest.h>

namespace {

TEST(LogText, OutsideTextCannotForgeALineOrDriveATerminal)
{
    // The length 5 keeps the text from ending at its zero byte. Backslashes are doubled so that a
    // typed "\n" differs from an escaped newline.
    const struct {
        std::string in, out;
    } rows[] = {
        {"/dev/sdb", "/dev/sdb"},
        {"Fotos \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x93\xB7", "Fotos \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x93\xB7"},
        {"a\nInjected line", "a\\nInjected line"},
        {"a\r\tb", "a\\r\\tb"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1B[2Jclear", "\\x1B[2Jclear"},
        {"del\x7F", "del\\x7F"},
        {"c1 \xC2\x9B" "31m", "c1 \\xC2\\x9B31m"},
        {"no-break\xC2\xA0space", "no-break\xC2\xA0space"},
        {"stray \x9B and cut \xE6\x97", "stray \\x9B and cut \\xE6\\x97"},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong \\xC0\\xAF surrogate \\xED\\xA0\\x80"},
        {"back\\slash\\n", "back\\\\slash\\\\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LogText::escaped(row.in), row.out) << row.in;
}

} // namespace
