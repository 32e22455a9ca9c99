#include "SigTable.h"

#include "Strings.h"

#include <cctype>
#include <optional>

namespace {

std::vector<std::string> splitFields(std::string_view line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t bar = line.find('|', start);
        fields.push_back(Strings::trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
        if (bar == std::string_view::npos)
            return fields;
        start = bar + 1;
    }
}

// A decimal number of at most 18 digits; larger ones are out of every range anyway.
std::optional<uint64_t> decimal(const std::string& text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::optional<std::vector<uint8_t>> hexBytes(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

struct Parser {
    SigTable::ParseResult result;

    void fail(const SigTableRow& row, std::string message)
    {
        result.errors.push_back({row.line, row.software, std::move(message)});
    }

    void parseLine(int lineNumber, std::string_view line)
    {
        std::vector<std::string> f = splitFields(line);
        SigTableRow row;
        row.line = lineNumber;
        if (f.size() > 1)
            row.software = f[1];
        if (f.size() != 9) {
            fail(row, "has " + std::to_string(f.size()) + " fields separated by \"|\"; a row has 9");
            return;
        }
        row.category = f[0];
        row.extension = f[2];
        bool ok = true;
        if (auto offset = decimal(f[3]))
            row.offset = *offset;
        else
            ok = false, fail(row, "offset \"" + f[3] + "\" is not a decimal number");
        if (auto header = hexBytes(f[4]))
            row.header = *header;
        else
            ok = false, fail(row, "header \"" + f[4] + "\" is not hexadecimal bytes");
        if (auto size = decimal(f[5]))
            row.defaultSize = *size;
        else
            ok = false, fail(row, "maximum size \"" + f[5] + "\" is not a decimal number of MB");
        if (f[6] == "photo")
            row.photo = true;
        else if (f[6] != "-")
            ok = false, fail(row, "photo field \"" + f[6] + "\" is neither \"photo\" nor \"-\"");
        if (f[7] != "-") {
            auto code = decimal(f[7]);
            if (code && *code <= UINT32_MAX)
                row.validator = static_cast<uint32_t>(*code);
            else
                ok = false, fail(row, "validator \"" + f[7] + "\" is neither a code nor \"-\"");
        }
        if (!parseCatalogues(row, f[8]))
            ok = false;
        if (ok)
            result.rows.push_back(std::move(row));
    }

    bool parseCatalogues(SigTableRow& row, const std::string& field)
    {
        size_t start = 0;
        bool any = false;
        while (start < field.size()) {
            size_t end = field.find(' ', start);
            std::string word = field.substr(start, end == std::string::npos ? end : end - start);
            start = end == std::string::npos ? field.size() : end + 1;
            if (word.empty())
                continue;
            std::optional<SigCatalogueGoal::Goal> goal;
            for (auto g : SigCatalogueGoal::all) {
                if (SigCatalogueGoal::name(g, false) == "Sig_" + word)
                    goal = g;
            }
            if (!goal) {
                fail(row, "catalogue \"" + word + "\" is none of FR, PR, AL");
                return false;
            }
            if (row.inCatalogue[*goal]) {
                fail(row, "names catalogue " + word + " twice");
                return false;
            }
            row.inCatalogue[*goal] = any = true;
        }
        if (!any)
            fail(row, "names no catalogue");
        return any;
    }
};

} // namespace

SigTable::ParseResult SigTable::parse(std::string_view text)
{
    Parser parser;
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        ++lineNumber;
        std::string trimmed = Strings::trim(line);
        if (!trimmed.empty() && trimmed[0] != '#')
            parser.parseLine(lineNumber, line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return std::move(parser.result);
}
