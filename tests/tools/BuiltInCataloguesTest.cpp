/*
 * Compares the built signature catalogues with the table they are compiled from, and then with the
 * rules the raw search relies on. The fixture parses the table anew for each test; a catalogue
 * file is decoded, flattened into a list of file types and matched row by row against the
 * compiler's own ordering for that goal. Further tests pass the files through plistutil, run the
 * compiler a second time and give it faulty rows. The build supplies the catalogue directory, the
 * table and the compiler as macros.
 */
#include "ExternalTool.h"
#include "FixtureFiles.h"
#include "PhotoMethodSelection.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "SigCatalogueGoal.h"
#include "SigNode.h"
#include "SigTable.h"
#include "SigTableCompiler.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

std::string fileText(const std::string& path)
{
    std::vector<uint8_t> bytes = FixtureFiles::readAll(path);
    return {bytes.begin(), bytes.end()};
}

std::string builtCatalogue(SigCatalogueGoal::Goal goal, bool backup = false)
{
    return std::string(VYN_CATALOGUE_DIR) + "/" + SigCatalogueGoal::fileName(goal, backup);
}

// ASSERT cannot be used in a function that returns a value. A failed read is therefore only
// recorded, and the catalogue is returned as it stands.
SigCatalogue readCatalogue(const std::vector<uint8_t>& bytes)
{
    SigCatalogueArchive::ReadResult read = SigCatalogueArchive::read(bytes);
    EXPECT_TRUE(read.ok()) << read.error;
    return read.catalogue;
}

// Lists the types category by category, in file order. The pointers are borrowed, so the catalogue
// must outlive the list.
std::vector<SigNode*> typesOf(const SigCatalogue& catalogue)
{
    std::vector<SigNode*> types;
    for (const auto& category : catalogue) {
        for (const auto& type : category->children())
            types.push_back(type.get());
    }
    return types;
}

// A catalogue must hold exactly what the table says of it, in catalogue order.
void expectAsTheTableSays(SigCatalogueGoal::Goal goal, const SigCatalogue& catalogue,
    const std::vector<SigTableRow>& rows)
{
    std::vector<const SigTableRow*> expected = SigTableCompiler::catalogueOrder(goal, rows);
    std::vector<SigNode*> types = typesOf(catalogue);
    // The loops below index both lists by the same number, so unequal sizes must stop here. ASSERT
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(types.size(), expected.size());
    std::vector<std::string> categories;
    // Notes a category whenever it changes, so rows in Documents, Documents, Images give two
    // entries. This relies on the ordering keeping a category's rows together; a split one would
    // be listed twice and fail the comparison.
    for (const SigTableRow* row : expected) {
        if (categories.empty() || categories.back() != row->category)
            categories.push_back(row->category);
    }
    ASSERT_EQ(catalogue.size(), categories.size());
    for (size_t c = 0; c < catalogue.size(); ++c) {
        EXPECT_EQ(catalogue[c]->category(), categories[c]);
        EXPECT_EQ(catalogue[c]->fileTypeSigNode(), SigNode::kCategoryNode);
        EXPECT_TRUE(catalogue[c]->containsPreInstalledChildren());
    }
    for (size_t i = 0; i < types.size(); ++i) {
        const SigTableRow& row = *expected[i];
        const Sig& sig = *types[i]->sig();
        SCOPED_TRACE(SigCatalogueGoal::name(goal, false) + " line " + std::to_string(row.line));
        EXPECT_EQ(types[i]->fileTypeSigNode(), SigNode::kFileTypeNode);
        EXPECT_EQ(types[i]->category(), row.category);
        EXPECT_EQ(types[i]->selected(), 0);
        EXPECT_EQ(sig.category(), row.category);
        EXPECT_EQ(sig.software(), row.software);
        EXPECT_EQ(sig.extension(), row.extension);
        EXPECT_EQ(sig.offset(), row.offset);
        EXPECT_EQ(sig.headerLength(), row.header.size());
        EXPECT_EQ(sig.header(), row.headerValue());
        EXPECT_EQ(sig.defaultSize(), row.defaultSize);
        EXPECT_EQ(sig.userSize(), 0u);
        EXPECT_TRUE(sig.preInstalled());
        // Code 1 hands a type to the photo method, and other types carry their validator code. A
        // photo row with code 3 thus has 1 in a catalogue searched by that method and 3 elsewhere.
        // A row that is not handed over must have a code, because it is dereferenced here.
        const bool photoType = row.photo && SigCatalogueGoal::searchedByPhotoMethod(goal);
        EXPECT_EQ(sig.typeOfFile(), photoType ? 1u : *row.validator);
    }
}

class BuiltInCataloguesTest : public ::testing::Test {
protected:
    // The archive class is registered before any catalogue is decoded. A table that does not parse
    // fails here, and GoogleTest then skips the test body.
    void SetUp() override
    {
        SigNode::registerArchiveClass();
        SigTable::ParseResult parsed = SigTable::parse(fileText(VYN_SIGNATURE_TABLE));
        ASSERT_THAT(parsed.errors, ::testing::IsEmpty());
        rows = parsed.rows;
    }
    std::vector<SigTableRow> rows;
};

TEST_F(BuiltInCataloguesTest, EachFileAndItsBackupHoldWhatTheTableSays)
{
    for (auto goal : SigCatalogueGoal::all) {
        std::vector<uint8_t> bytes = FixtureFiles::readAll(builtCatalogue(goal));
        // Equal bytes mean equal content, so only the main file needs decoding.
        EXPECT_EQ(FixtureFiles::readAll(builtCatalogue(goal, true)), bytes);
        expectAsTheTableSays(goal, readCatalogue(bytes), rows);
    }
}

TEST_F(BuiltInCataloguesTest, PlistutilReadsTheSameCatalogues)
{
    if (!ExternalTool::available("plistutil"))
        GTEST_SKIP() << "plistutil is missing (Debian package libplist-utils)";
    for (auto goal : SigCatalogueGoal::all) {
        SCOPED_TRACE(SigCatalogueGoal::name(goal, false));
        ExternalTool::Result xml = ExternalTool::run({"plistutil", "-i", builtCatalogue(goal), "-f", "xml"});
        ASSERT_TRUE(xml.ok()) << xml.err;
        // The text includes the line break and tab that plistutil puts between key and value, so
        // this also depends on its layout.
        EXPECT_THAT(xml.out, ::testing::HasSubstr("<key>$archiver</key>\n\t<string>NSKeyedArchiver</string>"));
        EXPECT_THAT(xml.out, ::testing::HasSubstr("<string>SigNode</string>"));
        EXPECT_THAT(xml.out, ::testing::HasSubstr("<string>Sig</string>"));
        for (const SigTableRow* row : SigTableCompiler::catalogueOrder(goal, rows)) {
            EXPECT_THAT(xml.out, ::testing::HasSubstr("<string>" + row->software + "</string>"));
            // The list stores a header as a signed 64-bit integer. FF D8 FF appears as 16767231,
            // but eight bytes starting with 80 or above appear as a negative number, hence the
            // cast.
            EXPECT_THAT(xml.out, ::testing::HasSubstr("<integer>" + std::to_string(static_cast<int64_t>(row->headerValue())) + "</integer>"));
        }
        // What plistutil made of the binary list is the catalogue again.
        expectAsTheTableSays(goal, readCatalogue(std::vector<uint8_t>(xml.out.begin(), xml.out.end())), rows);
    }
}

// The rules the raw search depends on, read off the files themselves.
TEST_F(BuiltInCataloguesTest, TheOrderAndLookupsTheSearchDependsOnHold)
{
    for (auto goal : SigCatalogueGoal::all) {
        SCOPED_TRACE(SigCatalogueGoal::name(goal, false));
        SigCatalogue catalogue = readCatalogue(FixtureFiles::readAll(builtCatalogue(goal)));
        std::vector<SigNode*> types = typesOf(catalogue);
        // Types with code 1 are asked by the photo method and not by header, so the order and
        // uniqueness rules below leave them out.
        auto lookedUp = [](const SigNode* t) { return t->sig()->typeOfFile() != 1; };

        // QuickTime's "ftypqt  " is asked before any type keyed by four bytes at offset 4,
        // so that MP4's "ftyp" does not claim QuickTime movies.
        auto quickTime = std::find_if(types.begin(), types.end(), [](const SigNode* t) {
            return t->sig()->offset() == 4 && t->sig()->headerLength() == 8 && t->sig()->header() == 0x6674797071742020ull;
        });
        auto firstOffset4 = std::find_if(types.begin(), types.end(), [&](const SigNode* t) {
            return lookedUp(t) && t->sig()->offset() == 4 && t->sig()->headerLength() == 4;
        });
        // A catalogue without four-byte types at offset 4 has nothing that could claim QuickTime
        // files, so it needs no QuickTime entry.
        if (firstOffset4 != types.end()) {
            ASSERT_NE(quickTime, types.end());
            // If the photo method handles QuickTime in this catalogue, its place in the list does
            // not matter.
            if (lookedUp(*quickTime)) {
                EXPECT_LT(quickTime - types.begin(), firstOffset4 - types.begin());
            }
        }

        std::set<std::string> extensions;
        std::set<std::pair<uint64_t, uint16_t>> headers;
        for (const SigNode* type : types) {
            const Sig& sig = *type->sig();
            if (lookedUp(type)) {
                // The second part of an insert's result is false for a value already present, so
                // each looked-up type must bring a new extension and a new pair of header and
                // offset.
                EXPECT_TRUE(extensions.insert(sig.extension()).second) << sig.extension();
                EXPECT_TRUE(headers.emplace(sig.header(), sig.offset()).second) << sig.software();
            } else {
                // Code 1 names no validator, so a photo type must lead to one by its extension and
                // name.
                EXPECT_FALSE(PhotoMethodSelection::validatorFor(sig.extension(), sig.software()).empty())
                    << sig.software();
                EXPECT_TRUE(SigCatalogueGoal::searchedByPhotoMethod(goal)) << sig.software();
            }
            if (sig.typeOfFile() == 16) {
                EXPECT_EQ(sig.extension(), "mp3");
                EXPECT_EQ(sig.header(), 0x4944u);
                EXPECT_EQ(sig.headerLength(), 2);
                EXPECT_EQ(sig.offset(), 0);
            }
            EXPECT_FALSE(sig.typeOfFile() >= 32 && sig.typeOfFile() <= 46) << "no Outlook record type";
            if (sig.extension() == "rtf") {
                EXPECT_EQ(type->category(), "Documents");
                EXPECT_TRUE(std::any_of(catalogue.begin(), catalogue.end(), [](auto& c) { return c->category() == "Images"; }));
            }
        }
    }
}

TEST_F(BuiltInCataloguesTest, TheFilesCatalogueHoldsEveryCatalogueValidatorButOutlooks)
{
    std::set<uint32_t> codes;
    SigCatalogue files = readCatalogue(FixtureFiles::readAll(builtCatalogue(SigCatalogueGoal::Files)));
    for (const SigNode* type : typesOf(files))
        codes.insert(type->sig()->typeOfFile());
    // Of the 46 codes from 2 to 47, three single ones and the 15 from 32 to 46 must be absent,
    // which leaves 28. Codes are gathered in a set, so several types sharing one count once. Code
    // 1 is left out, as it marks photo types.
    for (uint32_t code = 2; code <= 47; ++code) {
        const bool named = code != 7 && code != 22 && code != 29 && (code < 32 || code > 46);
        EXPECT_EQ(codes.count(code), named ? 1u : 0u) << "validator code " << code;
    }
}

// The files are compared byte for byte, so the compiler's output must depend on the table alone
// and not on the time or the output directory.
TEST_F(BuiltInCataloguesTest, TheCompilerWritesTheSameFilesAgain)
{
    TempDir out;
    ExternalTool::Result run = ExternalTool::run({VYN_CATALOGUE_COMPILER, VYN_SIGNATURE_TABLE, out.path().string()});
    ASSERT_TRUE(run.ok()) << run.err;
    for (auto goal : SigCatalogueGoal::all) {
        for (bool backup : {false, true})
            EXPECT_EQ(FixtureFiles::readAll(out.file(SigCatalogueGoal::fileName(goal, backup))), FixtureFiles::readAll(builtCatalogue(goal, backup)));
    }
}

TEST_F(BuiltInCataloguesTest, ABadRowFailsTheBuildStepNamingTheRow)
{
    TempDir dir;
    std::string table = fileText(VYN_SIGNATURE_TABLE);
    // The table file must end in a newline, or this row would run on from its last line.
    table += "Images | Broken Image | brk | 2000 | 42 52 4B | 20 | - | 2 | FR\n";
    table += "Images | Second Broken Image | brk2 | 0 | 42 52 4B 21 | 5000 | - | 2 | FR\n";
    std::string path = dir.write("bad-signatures.txt", std::vector<uint8_t>(table.begin(), table.end()));
    // Every line ends in a newline, so this count is the number of the last line, the second bad
    // row. The first bad row is one line before it.
    const int lines = static_cast<int>(std::count(table.begin(), table.end(), '\n'));

    // Only a name inside the temporary directory; nothing is created here. If it exists after the
    // run, the compiler made it.
    std::string out = dir.file("out");
    ExternalTool::Result run = ExternalTool::run({VYN_CATALOGUE_COMPILER, path, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, ::testing::HasSubstr(path + ":" + std::to_string(lines - 1) +
                                              ": \"Broken Image\": offset 2000 is above 1024"));
    EXPECT_THAT(run.err, ::testing::HasSubstr(path + ":" + std::to_string(lines) +
                                              ": \"Second Broken Image\": maximum size 5000 MB is outside 1 to 4095"));
    // Both rows are reported in one run, so the compiler does not stop at the first fault.
    EXPECT_THAT(run.err, ::testing::HasSubstr("2 faults; no catalogue written"));
    EXPECT_FALSE(std::filesystem::exists(out)) << "no catalogue is written from a faulty table";
}

} // namespace
