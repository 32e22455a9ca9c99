#pragma once

#include "FileCheck.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ScanContext;

// The validators of one photo-method carving run, kept in the registry's order, and the
// test of one candidate sector with them: who is asked, who sizes the file, what the run's
// flags hand over, and the clearing after the candidate. It owns the validators; the
// context must outlive it. Carving thread only. Docs: docs/formats/camera-identification.md.
class CheckerList {
public:
    // An embedded JPEG that the sizing validator reported.
    struct Preview {
        uint64_t sector = 0;
        uint32_t extraBytes = 0;
        uint64_t size = 0;
    };
    struct Outcome {
        // The validator that accepted the sector with a length above 0; null when none did.
        FileCheck* accepted = nullptr;
        std::string parentKey;
        uint64_t length = 0;
        // Only with a length: a preview of at least 1025 bytes that lies inside the file.
        std::optional<Preview> preview;
        // The validator asked the loop to jump over the file it sized.
        bool skip = false;
    };

    // An empty list; the TIFF family's selected flags are cleared.
    explicit CheckerList(ScanContext& context);
    // The built validators among classNames, made for the device at path.
    CheckerList(const std::string& path, ScanContext& context, std::span<const std::string_view> classNames);
    CheckerList(const CheckerList&) = delete;
    CheckerList& operator=(const CheckerList&) = delete;

    // Puts check in its class's place of the registry's order and marks a TIFF-family
    // class selected. False, adding nothing, for a class the registry does not list.
    bool add(std::string_view className, std::unique_ptr<FileCheck> check);

    // Asks the validators about the sector whose first bytes are header, in order: the
    // first yes sizes the file; after a no the next is asked while the header's first byte
    // reaches the one that said no, or, when an ISO media validator is listed, while byte 4
    // could begin an ISO box type. The context's hand-over flags are cleared afterwards.
    Outcome test(FileHeader header, uint64_t sector);

    size_t size() const { return list_.size(); }

private:
    struct Listed {
        size_t order;
        std::unique_ptr<FileCheck> check;
        uint32_t firstByteOfHeader;
        bool iso;
    };

    std::optional<Preview> takePreview(uint64_t sector, uint64_t length) const;

    ScanContext& context_;
    std::vector<Listed> list_;
    bool noIso_ = true;
};
