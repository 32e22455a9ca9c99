/*
 * Fixes the behaviour of a printf-like formatter whose arguments carry their own kind, so a
 * conversion converts the value instead of reinterpreting raw bytes. Arguments are taken from left
 * to right. A conversion with no argument left gives nothing, an unknown one is copied as text and
 * takes none, and inserted text is not scanned for conversions again.
 */
#include "Array.h"
#include "Dict.h"
#include "Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct SpecCase {
    const char* fmt;
    Value arg;
    const char* expected;
};

// GoogleTest finds this through the argument's namespace and names a failing case with it, where
// it would otherwise print the struct's raw bytes.
void PrintTo(const SpecCase& c, std::ostream* os)
{
    *os << '"' << c.fmt << "\" with " << c.arg.description();
}

class FormatSpecifier : public testing::TestWithParam<SpecCase> {};

TEST_P(FormatSpecifier, FormatsOneArgument)
{
    const auto& c = GetParam();
    EXPECT_EQ(format(c.fmt, std::vector<Value>{c.arg}), c.expected) << c.fmt;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSpecifier,
    testing::Values(SpecCase{"%d", Value::integer(-42), "-42"}, SpecCase{"%i", Value::integer(7), "7"},
        SpecCase{"%ld", Value::integer(INT64_MIN), "-9223372036854775808"},
        SpecCase{"%lld", Value::integer(1), "1"},
        SpecCase{"%d", Value::integer(5000000000), "5000000000"}, // never cut to 32 bits
        SpecCase{"%u", Value::unsignedInteger(UINT64_MAX), "18446744073709551615"},
        SpecCase{"%lu", Value::integer(-1), "18446744073709551615"},
        SpecCase{"%llu", Value::unsignedInteger(12), "12"}, SpecCase{"%qu", Value::unsignedInteger(9), "9"},
        SpecCase{"%x", Value::unsignedInteger(0xBEEF), "beef"}, SpecCase{"%X", Value::integer(255), "FF"},
        SpecCase{"%08x", Value::unsignedInteger(0x1F), "0000001f"},
        SpecCase{"%02d", Value::integer(5), "05"}, SpecCase{"%-4d|", Value::integer(5), "5   |"},
        SpecCase{"%+d", Value::integer(5), "+5"}, SpecCase{"% d", Value::integer(5), " 5"},
        SpecCase{"%f", Value::real(1.5), "1.500000"}, SpecCase{"%.2f KB", Value::real(1.005e3 / 1000), "1.00 KB"},
        SpecCase{"%0.2f", Value::real(1234.5678), "1234.57"}, SpecCase{"%5.2f", Value::real(3.14159), " 3.14"},
        SpecCase{"%.0f", Value::real(2.5), "2"}, SpecCase{"%s", Value("disk2"), "disk2"},
        SpecCase{"%6s|", Value("ab"), "    ab|"}, SpecCase{"%-6@|", Value("ab"), "ab    |"},
        SpecCase{"%3@|", Value("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9|"}, // width counts characters
        SpecCase{"%.2s", Value("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t"},
        // other kinds than the conversion expects
        SpecCase{"%d", Value("12"), "0"}, SpecCase{"%d", Value::real(-3.9), "-3"},
        SpecCase{"%d", Value::boolean(true), "1"}, SpecCase{"%f", Value::integer(2), "2.000000"},
        SpecCase{"%d", Value(), "0"}, SpecCase{"%s", Value::integer(-8), "-8"},
        // unknown conversions are text and take no argument
        SpecCase{"%k%d", Value::integer(3), "%k3"}, SpecCase{"%5%d", Value::integer(3), "%53"},
        SpecCase{"100%", Value::integer(3), "100%"}, SpecCase{"%Y-%m %@", Value("x"), "%Y-%m x"}));

TEST(Format, DescribesEveryValueKind)
{
    // The keys are given out of order on purpose: the description lists a before b.
    auto dict = Dict::make({{"b", Value::integer(2)}, {"a", "x"}});
    struct {
        Value value;
        const char* expected;
    } cases[] = {
        {Value(), "(null)"},
        {NullValue{}, "<null>"},
        {"Macintosh HD", "Macintosh HD"},
        {Value::boolean(true), "1"},
        {Value::boolean(false), "0"},
        {Value::integer(-17), "-17"},
        {Value::unsignedInteger(UINT64_MAX), "18446744073709551615"},
        {Value::real(0.1), "0.1"},
        {Value::data({0xDE, 0xAD, 0xBE, 0xEF, 0x01}), "<deadbeef 01>"},
        {Array::make({"a", Value::integer(1)}), "(\n    a,\n    1\n)"},
        {dict, "{\n    a = x;\n    b = 2;\n}"},
    };
    // The brackets show that the description brings no extra text at either end.
    for (const auto& c : cases)
        EXPECT_EQ(format("[%@]", std::vector<Value>{c.value}), std::string("[") + c.expected + "]");
}

TEST(Format, ArgumentTextIsNeverReadAsFormat)
{
    // Read as formats, these would ask for missing arguments, for a memory write (%n) or for an
    // enormous width.
    const char* hostile[] = {"%@", "%n", "%s%s%s%s", "%d %x", "%%", "%999999999d"};
    for (const char* text : hostile) {
        EXPECT_EQ(format("%@", {Value(text)}), text);
        EXPECT_EQ(format("<%s>", {Value(text)}), std::string("<") + text + ">");
        // The 5 behind the colon shows that the inserted text used up no argument.
        EXPECT_EQ(format("%@:%@", text, 5), std::string(text) + ":5") << "later arguments still line up";
    }
}

TEST(Format, MissingArgumentsGiveNothing)
{
    EXPECT_EQ(format("%@:%@:%@:%@", "a", "b"), "a:b::");
    EXPECT_EQ(format("file%d.%@", 3), "file3.");
    // Width and zero padding do not apply to a missing argument, so not even 00000 appears.
    EXPECT_EQ(format("[%05d]", std::vector<Value>{}), "[]");
}

TEST(Format, PercentPercentIsOnePercentAndTakesNoArgument)
{
    EXPECT_EQ(format("Loaded %.2f %%", 12.345), "Loaded 12.35 %");
    // Read as %%, %@ and %%. In the next line %% is used up first, which leaves a plain d and an
    // unused argument.
    EXPECT_EQ(format("%%%@%%", "x"), "%x%");
    EXPECT_EQ(format("%%d", 1), "%d");
}

TEST(Format, VariadicArgumentsKeepTheirKind)
{
    // The eight-bit integers are numbers here, not characters; likewise 'A' gives 65 below.
    EXPECT_EQ(format("%@ %@ %@ %@", true, int8_t(-1), uint8_t(255), UINT64_MAX),
        "1 -1 255 18446744073709551615");
    EXPECT_EQ(format("%@ %@", int16_t(-300), uint32_t(4000000000u)), "-300 4000000000");
    // The same argument twice: %@ follows its signed kind, while %u shows its bits as unsigned.
    EXPECT_EQ(format("%@ %u", int64_t(-1), int64_t(-1)), "-1 18446744073709551615");
    EXPECT_EQ(format("%@|%@|%@", 'A', 2.5f, std::string("s")), "65|2.5|s");
    // A null C string gives empty text, unlike an empty Value, which prints as (null).
    const char* none = nullptr;
    EXPECT_EQ(format("[%@]", none), "[]");
    EXPECT_EQ(format("Volume Found @ Sector: %@", Value::unsignedInteger(63)), "Volume Found @ Sector: 63");
    EXPECT_EQ(format("no arguments %@"), "no arguments ");
}

} // namespace
