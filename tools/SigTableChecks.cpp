#include "SigTableChecks.h"

#include "PhotoMethodSelection.h"
#include "Sig.h"
#include "SigTableCompiler.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

constexpr uint64_t kLargestDefaultSize = 4095; // MB; the size in bytes must fit 32 bits
constexpr uint32_t kMp3 = 16;
constexpr uint32_t kHighestValidator = 47;

// Codes without a validator: a hit would be taken at its header alone.
bool namesValidator(uint32_t code)
{
    return code >= 2 && code <= kHighestValidator && code != 7 && code != 22 && code != 29;
}

// Pairs (validator of the shorter header, validator of the longer one) where the first
// refuses the second's files itself: TIFF leaves files naming "NIKO" or "SONY" and CR2
// files to their own validators, MP4 leaves "3g" brands to 3GPP and 3GPP2.
bool refusesTheirFiles(uint32_t shorter, uint32_t longer)
{
    static const std::pair<uint32_t, uint32_t> kRefusals[] = {{5, 8}, {5, 9}, {5, 10}, {17, 26}, {17, 27}};
    return std::find(std::begin(kRefusals), std::end(kRefusals), std::make_pair(shorter, longer)) !=
           std::end(kRefusals);
}

std::string lineOf(const SigTableRow& row)
{
    return "line " + std::to_string(row.line) + " (\"" + row.software + "\")";
}

// Does a pin every byte b pins, with the same values, and more?
bool covers(const SigTableRow& a, const SigTableRow& b)
{
    if (a.header.size() <= b.header.size() || a.offset > b.offset ||
        a.offset + a.header.size() < b.offset + b.header.size())
        return false;
    return std::equal(b.header.begin(), b.header.end(), a.header.begin() + static_cast<long>(b.offset - a.offset));
}

struct Checker {
    std::vector<SigTableError> errors;

    void fail(const SigTableRow& row, std::string message)
    {
        errors.push_back({row.line, row.software, std::move(message)});
    }

    void checkRow(const SigTableRow& row)
    {
        if (row.category.empty())
            fail(row, "has no category");
        if (row.software.empty())
            fail(row, "has no file type name");
        if (row.extension.empty() || row.extension[0] == '.')
            fail(row, "extension \"" + row.extension + "\" must be given without a leading dot");
        if (row.header.empty() || row.header.size() > Sig::kMaxHeaderLength)
            fail(row, "header has " + std::to_string(row.header.size()) + " bytes; a header has 1 to 8");
        if (row.offset > Sig::kMaxOffset)
            fail(row, "offset " + std::to_string(row.offset) + " is above 1024");
        if (row.defaultSize < 1 || row.defaultSize > kLargestDefaultSize)
            fail(row, "maximum size " + std::to_string(row.defaultSize) + " MB is outside 1 to 4095");
        if (row.validator && !namesValidator(*row.validator))
            fail(row, "validator code " + std::to_string(*row.validator) + " names no validator");
        if (row.photo && PhotoMethodSelection::validatorFor(row.extension, row.software).empty())
            fail(row, "is a photo type, but the photo method selects no validator by extension \"" +
                          row.extension + "\" (and, for \"raw\", a name beginning \"Leica\" or \"Panasonic\")");
        if (!row.photo && !row.validator)
            fail(row, "has neither a validator code nor the photo flag");
        for (auto goal : SigCatalogueGoal::all) {
            if (row.holdsIn(goal) && !SigCatalogueGoal::searchedByPhotoMethod(goal) && !row.validator)
                fail(row, SigCatalogueGoal::name(goal, false) +
                              " looks every type up by header and needs a validator code for it");
        }
    }

    void checkCatalogue(SigCatalogueGoal::Goal goal, const std::vector<SigTableRow>& table)
    {
        const std::string in = " in " + SigCatalogueGoal::name(goal, false);
        std::vector<const SigTableRow*> rows = SigTableCompiler::catalogueOrder(goal, table);
        auto lookedUp = [&](const SigTableRow& row) { return SigTableCompiler::typeOfFile(goal, row) != 1; };

        std::map<std::string, std::vector<const SigTableRow*>> byExtension;
        std::map<std::pair<uint64_t, uint64_t>, const SigTableRow*> byHeader;
        auto validatorOf = [](const SigTableRow* row) {
            return PhotoMethodSelection::validatorFor(row->extension, row->software);
        };
        for (const SigTableRow* row : rows) {
            // Only the two "raw" photo types share an extension, told apart by the validator
            // their names choose.
            for (const SigTableRow* earlier : byExtension[row->extension]) {
                if (lookedUp(*row) || lookedUp(*earlier) || validatorOf(row) == validatorOf(earlier)) {
                    fail(*row, "extension \"" + row->extension + "\" is already that of " + lineOf(*earlier) + in);
                    break;
                }
            }
            byExtension[row->extension].push_back(row);
            if (!lookedUp(*row))
                continue;
            if (auto [it, added] = byHeader.emplace(std::make_pair(row->headerValue(), row->offset), row); !added)
                fail(*row, "header and offset are already those of " + lineOf(*it->second) + in);
            if (row->validator == kMp3 && (row->extension != "mp3" || row->offset != 0 || row->header.size() != 2 ||
                                              row->headerValue() != 0x4944))
                fail(*row, "the MP3 type must be looked up by \"ID\" (49 44) at offset 0 with extension \"mp3\"" +
                               in);
        }

        checkOrder(rows, lookedUp, in);

        bool hasImages = std::any_of(rows.begin(), rows.end(), [](auto* row) { return row->category == "Images"; });
        for (const SigTableRow* row : rows) {
            if (row->extension == "rtf" && (row->category != "Documents" || !hasImages))
                fail(*row, "\"rtf\" must lie in \"Documents\" of a catalogue with \"Images\"" + in);
        }
    }

    template <class LookedUp>
    void checkOrder(const std::vector<const SigTableRow*>& rows, LookedUp lookedUp, const std::string& in)
    {
        std::set<std::pair<size_t, const SigTableRow*>> reported;
        for (size_t a = 0; a < rows.size(); ++a) {
            if (!lookedUp(*rows[a]))
                continue;
            for (const SigTableRow* shorter : rows) {
                if (!lookedUp(*shorter) || !covers(*rows[a], *shorter) ||
                    refusesTheirFiles(shorter->validator.value_or(0), rows[a]->validator.value_or(0)))
                    continue;
                // The first looked-up row of the shorter one's offset and length places its group.
                auto first = std::find_if(rows.begin(), rows.end(), [&](const SigTableRow* r) {
                    return lookedUp(*r) && r->offset == shorter->offset && r->header.size() == shorter->header.size();
                });
                if (static_cast<size_t>(first - rows.begin()) < a && reported.emplace(a, *first).second)
                    fail(*rows[a], "must come before " + lineOf(**first) + in + ": the types at offset " +
                                       std::to_string(shorter->offset) + " with " +
                                       std::to_string(shorter->header.size()) + " header bytes are asked first, and " +
                                       lineOf(*shorter) + " would claim its files");
            }
        }
    }
};

} // namespace

std::vector<SigTableError> SigTableChecks::rowErrors(const std::vector<SigTableRow>& rows)
{
    Checker checker;
    for (const auto& row : rows)
        checker.checkRow(row);
    return std::move(checker.errors);
}

std::vector<SigTableError> SigTableChecks::catalogueErrors(SigCatalogueGoal::Goal goal,
    const std::vector<SigTableRow>& rows)
{
    Checker checker;
    checker.checkCatalogue(goal, rows);
    return std::move(checker.errors);
}

std::vector<SigTableError> SigTableChecks::allErrors(const std::vector<SigTableRow>& rows)
{
    std::vector<SigTableError> errors = rowErrors(rows);
    if (!errors.empty())
        return errors;
    for (auto goal : SigCatalogueGoal::all) {
        std::vector<SigTableError> more = catalogueErrors(goal, rows);
        errors.insert(errors.end(), more.begin(), more.end());
    }
    return errors;
}
