// The code table: each typeOfFile's validator, built or not yet, or no check; its skip rule;
// and what a check writes into the Sig.
#include "CatalogueCodeTable.h"
#include "CatalogueValidatorRig.h"
#include "Sig.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Status = CatalogueCodeTable::Status;
using Skip = CatalogueCodeTable::SkipRule;
using Answer = CatalogueCodeTable::Answer;

// What the table must say of one typeOfFile. codeCases writes these rows out apart from the table,
// so a change to a code's status or skip rule has to be made in both places.
struct CodeCase {
    uint32_t code;
    Status status;
    Skip skip;
};

void PrintTo(const CodeCase& c, std::ostream* os)
{
    *os << "code " << c.code;
}

std::vector<CodeCase> codeCases()
{
    // With the five codes of noCheck these cover 0 to 47, so no case expects NotBuiltYet at
    // present. A code taken out of this set is expected to be refused and counted instead.
    const std::set<uint32_t> built{2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26,
        27, 28, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};
    const std::set<uint32_t> noCheck{0, 1, 7, 22, 29};
    const std::set<uint32_t> skipNo{2, 11, 15, 18, 20, 28, 30, 47};
    const std::set<uint32_t> skipAtEnd{3, 13, 21, 24};
    std::vector<CodeCase> cases;
    // Goes past the last code, 47, since entryFor must also answer a larger number with an entry
    // that has no check.
    for (uint32_t code = 0; code <= 60; ++code) {
        if (noCheck.count(code) || code > 47) {
            cases.push_back({code, Status::NoCheck, Skip::Kept});
            continue;
        }
        // Code 25 is checked, yet leaves the skip values as the caller set them. Of the others, 13
        // becomes WhenEndFound, 11 and 40 become No, and 6, in neither skip set, becomes Yes.
        Skip skip = code == 25                                 ? Skip::Kept
            : skipAtEnd.count(code)                            ? Skip::WhenEndFound
            : skipNo.count(code) || (code >= 32 && code <= 46) ? Skip::No
                                                               : Skip::Yes;
        cases.push_back({code, built.count(code) ? Status::Built : Status::NotBuiltYet, skip});
    }
    return cases;
}

class CodeTableTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeTableTest, EachCodeIsBuiltNotBuiltYetOrNotChecked)
{
    const CodeCase& c = GetParam();
    const auto& entry = CatalogueCodeTable::entryFor(c.code);
    EXPECT_EQ(entry.status, c.status);
    EXPECT_EQ(entry.skip, c.skip);
    EXPECT_EQ(entry.check != nullptr, c.status == Status::Built);
    EXPECT_EQ(entry.validator.empty(), c.status == Status::NoCheck);

    // A sector of bytes no validator takes for its file's start.
    CatalogueValidatorRig rig(512, 100);
    rig.put(10, std::vector<uint8_t>(1024, 0xC3));
    // A maximum size: the RTF text is read only up to it.
    auto checked = rig.check(c.code, 10, 1);
    switch (c.status) {
    case Status::Built:
        // The answer is left open for a built check; a read of the device shows that the entry
        // leads to a real one.
        EXPECT_GT(rig.device().reads(), 0);
        break;
    case Status::NoCheck:
        EXPECT_EQ(checked.answer, Answer::Yes);
        break;
    case Status::NotBuiltYet:
        EXPECT_EQ(checked.answer, Answer::NotBuiltYet);
        EXPECT_EQ(rig.validation().notBuiltYet().at(c.code), 1u);
        break;
    }
    if (c.status != Status::Built) {
        // Left as the caller cleared them, and nothing read.
        EXPECT_EQ(checked.foundSize, 0u);
        EXPECT_FALSE(checked.skipFileSize);
        EXPECT_EQ(checked.skipSize, 0u);
        EXPECT_EQ(checked.extension, "ext");
        EXPECT_EQ(rig.device().reads(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, CodeTableTest, ::testing::ValuesIn(codeCases()),
    [](const auto& info) { return "code" + std::to_string(info.param.code); });

TEST(CatalogueCodeTableTest, ListsEachCodeOnceUnderItsOwnValidator)
{
    auto entries = CatalogueCodeTable::entries();
    ASSERT_EQ(entries.size(), 48u);
    std::set<std::string_view> names;
    // The index is the code, so the rows must stay in order without gaps. A repeated name makes
    // insert return false, and 43 names are the 48 rows less the five without a check.
    for (uint32_t code = 0; code < entries.size(); ++code) {
        EXPECT_EQ(entries[code].typeOfFile, code);
        if (!entries[code].validator.empty()) {
            EXPECT_TRUE(names.insert(entries[code].validator).second) << entries[code].validator;
        }
    }
    EXPECT_EQ(names.size(), 43u);
    EXPECT_EQ(CatalogueCodeTable::entryFor(6).validator, "checkPNGFileAtBlock");
    EXPECT_EQ(CatalogueCodeTable::entryFor(47).validator, "checkInddAndOtherSuchFileAtBlock");
}

TEST(CatalogueCodeTableTest, RefusalsOfCodesNotBuiltYetAreCountedByCode)
{
    // Every code's validator is built now: the count is asked for directly.
    CatalogueValidatorRig rig(512, 100);
    rig.validation().countNotBuiltYet(5);
    rig.validation().countNotBuiltYet(5);
    rig.validation().countNotBuiltYet(31);
    EXPECT_EQ(rig.validation().notBuiltYet(), (std::map<uint32_t, uint64_t>{{5, 2}, {31, 1}}));
}

// skipSize is the literal number expected, except that 1 stands for the find's size in whole
// sectors, which changes with the sector size.
struct RecordCase {
    const char* name;
    Skip skip;
    bool endFound;
    bool skipFileSize;
    uint64_t skipSize;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordTest, SkipFileSizeFollowsTheRule)
{
    const RecordCase& c = GetParam();
    for (uint32_t s : {512u, 4096u}) {
        Sig sig;
        sig.setExtension("jpg");
        // The Kept case starts from true and 3. As 3 is neither of the sector counts this find
        // gives, it shows that record left the value alone.
        sig.setSkipFileSize(c.skip == Skip::Kept);
        sig.setSkipSize(c.skip == Skip::Kept ? 3 : 0);
        // No whole number of sectors in either round: 79999 / 512 gives 156 and 9999 / 4096 gives
        // 2.
        CatalogueFind find{10000 * 4096 / s - 1, c.endFound, {}};
        CatalogueCodeTable::record(find, c.skip, s, sig);
        EXPECT_EQ(sig.foundSize(), find.size);
        EXPECT_EQ(sig.skipFileSize(), c.skipFileSize);
        // Whole sectors, rounded down.
        EXPECT_EQ(sig.skipSize(), c.skipSize == 1 ? find.size / s : c.skipSize);
        EXPECT_EQ(sig.extension(), "jpg");
    }
}

// endFound matters to WhenEndFound alone: "no" has it true and does not skip, "yes" has it false
// and skips.
INSTANTIATE_TEST_SUITE_P(Rules, RecordTest,
    ::testing::Values(RecordCase{"no", Skip::No, true, false, 0}, RecordCase{"yes", Skip::Yes, false, true, 1},
        RecordCase{"end found", Skip::WhenEndFound, true, true, 1},
        RecordCase{"end not found", Skip::WhenEndFound, false, false, 0},
        RecordCase{"kept", Skip::Kept, false, true, 3}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(CatalogueCodeTableTest, AFindMayRenameTheSigsExtension)
{
    Sig sig;
    sig.setExtension("mp4");
    CatalogueCodeTable::record({100, false, "m4a"}, Skip::Yes, 512, sig);
    EXPECT_EQ(sig.extension(), "m4a");
    // An empty extension means no renaming: the sig keeps m4a from the first call.
    CatalogueCodeTable::record({100, false, {}}, Skip::Yes, 512, sig);
    EXPECT_EQ(sig.extension(), "m4a");
}

} // namespace
