#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TrustedFolder;

// The catalogue files in the main program's resources folder. The program runs as root and
// edits them in place of the files it was installed with, so it writes only into a trusted
// folder (owned by root, not writable by group or others), over a regular file owned as the
// folder is and not writable by group or others, by a temporary file that is synchronised
// and then renamed over the old one: a failed write leaves the old file whole.
class SigCatalogueStore {
public:
    // Opens the folder for a write; the program's opens TrustedFolder(folder, geteuid()).
    using Opener = std::function<std::unique_ptr<TrustedFolder>(const std::string& folder)>;

    struct ReadResult {
        std::vector<uint8_t> bytes;
        std::string error; // why nothing was read; empty when read
        bool ok() const { return error.empty(); }
    };

    static constexpr uint64_t kLargestCatalogue = 16u << 20;

    explicit SigCatalogueStore(std::string folder, Opener open = {});
    ~SigCatalogueStore();
    SigCatalogueStore(const SigCatalogueStore&) = delete;
    SigCatalogueStore& operator=(const SigCatalogueStore&) = delete;

    const std::string& folder() const { return folder_; }
    std::string path(const std::string& fileName) const;

    // A regular file (not a symbolic link, not a device or pipe) of at most
    // kLargestCatalogue bytes. Its content is the caller's to check.
    ReadResult read(const std::string& fileName) const;
    // Replaces the file, or leaves it as it was and logs why not.
    bool write(const std::string& fileName, const std::vector<uint8_t>& bytes) const;

private:
    std::string folder_;
    Opener open_;
};
