// sig-catalogue-compiler TABLE OUTPUT-FOLDER
// Checks the built-in catalogue table and writes the six catalogue files into the folder.
// Any fault fails the build, each named by its row.

#include "SigCatalogueArchive.h"
#include "SigCatalogueGoal.h"
#include "SigTable.h"
#include "SigTableChecks.h"
#include "SigTableCompiler.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Writes to a sibling .part file and renames it over path, so an existing file stays untouched
// while the bytes are being written.
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

// Returns 2 for a wrong argument count, 1 for a table or output failure and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: sig-catalogue-compiler TABLE OUTPUT-FOLDER\n";
        return 2;
    }
    const std::string table = argv[1];
    std::ifstream in(table, std::ios::binary);
    if (!in) {
        std::cerr << table << ": cannot be read\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    SigTable::ParseResult parsed = SigTable::parse(text.str());
    std::vector<SigTableError> errors = parsed.errors;
    // Row checks run only after a parse without errors, so one run reports either parse errors or
    // check errors.
    if (errors.empty())
        errors = SigTableChecks::allErrors(parsed.rows);
    for (const auto& error : errors)
        std::cerr << error.describe(table) << "\n";
    if (!errors.empty()) {
        std::cerr << table << ": " << errors.size() << " faults; no catalogue written\n";
        return 1;
    }

    const std::filesystem::path folder = argv[2];
    std::error_code error;
    // The error code keeps a failure from throwing; a folder that could not be created shows up
    // when writeFile fails below.
    std::filesystem::create_directories(folder, error);
    for (auto goal : SigCatalogueGoal::all) {
        // Each goal is compiled once, and its main and backup files get the same bytes.
        std::vector<uint8_t> bytes = SigCatalogueArchive::archivedData(SigTableCompiler::compile(goal, parsed.rows));
        for (bool backup : {false, true}) {
            std::filesystem::path path = folder / SigCatalogueGoal::fileName(goal, backup);
            // An empty archive counts as a failure. The first failure ends the run, leaving the
            // files already written in place.
            if (bytes.empty() || !writeFile(path, bytes)) {
                std::cerr << path.string() << ": cannot be written\n";
                return 1;
            }
        }
    }
    return 0;
}
