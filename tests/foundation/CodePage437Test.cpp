/*
 * Checks that high bytes decode by code page 437, and that a lone one is refused as UTF-8.
 */
#include "CodePage437.h"
#include "Utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage437, UpperHalf)
{
    const uint8_t bytes[] = {'A', 0x80, 0x82, 0xE1, 0xFF};
    EXPECT_EQ(CodePage437::toUtf16(bytes), u"A\u00C7\u00E9\u00DF\u00A0");
    EXPECT_FALSE(Utf16::fromValidUtf8("\x82"));
    EXPECT_EQ(Utf16::fromValidUtf8("\xC3\xA9").value_or(u""), u"\u00E9");
}

} // namespace
