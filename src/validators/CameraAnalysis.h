#pragma once

#include "CameraProfile.h"
#include "FileCheck.h"

#include <cstdint>
#include <string>

class ReadVolume;
class TiffReader;
struct ScanContext;

// The header test of a TIFF-family member: it answers from an earlier member's analysis of
// the same candidate when one of those members is selected, and otherwise reads the first
// directory, looks at the Make, Model, DNG and SubIFDs tags and leaves its verdict in the
// context's flags for the members after it and for the length computation. The member's
// profile says how. Docs: docs/formats/camera-identification.md.
class CameraAnalysis {
public:
    // The reader, path and context must outlive the analysis.
    CameraAnalysis(CameraProfile profile, const ReadVolume& reader, const std::string& path, ScanContext& context);

    // isFile of the member: the reuse rule, else analyse().
    bool isFile(FileHeader header, uint64_t sector);
    // The member's own analysis of the candidate; failed reads, bounds and a stop request
    // answer no.
    bool analyse(FileHeader header, uint64_t sector);

    // The characters of the Make and Model the last analysis examined, up to the first zero
    // (empty when it read none).
    const std::string& makeText() const { return make_; }
    const std::string& modelText() const { return model_; }
    const CameraProfile& profile() const { return profile_; }

private:
    enum class Step { Go, No };
    struct Walk;

    Step entry(Walk& walk, uint32_t index);
    std::optional<std::string> text(Walk& walk, uint32_t count, uint32_t value, const CameraProfile::TextReading& how);
    void testModel(const std::string& text);
    Step testMake(Walk& walk, uint32_t index, const std::string& text);
    Step pentaxRule(Walk& walk, uint32_t makeIndex);
    Step sonySearch(Walk& walk, uint32_t makeIndex);
    bool holds(CameraProfile::HeaderCondition condition, FileHeader header) const;

    CameraProfile profile_;
    const ReadVolume& reader_;
    const std::string& path_;
    ScanContext& context_;
    std::string make_;
    std::string model_;
};
