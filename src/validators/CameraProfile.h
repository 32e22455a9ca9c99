#pragma once

#include "TiffFamily.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// How one member of the TIFF family runs the analysis of a candidate's first directory:
// what it clears, which texts it reads and how far, the names it compares them with and
// what a name sets, and how the analysis ends. The members differ only in these tables.
// Docs: docs/formats/camera-identification.md.
struct CameraProfile {
    // How a Make or Model text is read.
    struct TextReading {
        bool read = false;
        // The highest offset of the text; none: any.
        std::optional<uint32_t> mostOffset;
        // How many characters are examined: this many, or, when byCount, the entry's count
        // up to this many.
        uint32_t characters = 0;
        bool byCount = false;
        // Whether reading the text counts as having seen the Make.
        bool marksMakeSeen = false;
    };

    // A Model name, tested once the examination has reached its length. A name that must
    // be the whole text carries its terminating zero.
    struct ModelRow {
        std::string_view name;
        // The name anywhere in the first `anywhereWithin` characters; 0: at the start.
        uint32_t anywhereWithin = 0;
        TiffFlags sets = 0;
        TiffFlags clears = 0;
        // No further characters are examined after a match.
        bool stops = false;

        uint32_t length() const { return anywhereWithin ? anywhereWithin : uint32_t(name.size()); }
    };

    // What a Make name asks of the candidate's header besides the name.
    enum class HeaderCondition {
        None,
        TiffMagicAndCr, // 42 at bytes 2-3 and "CR" at 8-9, a CR2
        TiffMagicNoCr,
        U00,            // "U" and a zero byte at 2-3
        ROorRS,         // "R" at 2, "O" or "S" at 3
    };
    // What the analysis does after a Make name matched and its flags were set.
    enum class Then {
        Continue,
        AnswerNo,
        // The directory count decides between a PENTAX TIFF and a PENTAX RAW file.
        PentaxRule,
        // The later Model entries are searched for the DSC-R1.
        SonySearch,
    };
    struct MakerRow {
        std::string_view name;
        HeaderCondition condition = HeaderCondition::None;
        TiffFlags sets = 0;
        bool rawMark = false;
        Then then = Then::Continue;
    };

    // The PENTAX rule's form.
    struct PentaxRule {
        // The IFD0 entries after the Make are searched for DNG tags first.
        bool scanForDng = false;
        // PentaxPefFound is raised before the count and kept for three directories.
        bool marksPef = false;
        // What a count of one or two directories sets (the raw mark is cleared).
        TiffFlags onTiff = RawTiffFound | TiffFound;
    };

    TiffFamilyMember member = TiffFamilyMember::Arw;
    // Cleared before the byte-order test and after it.
    TiffFlags clearedFirst = 0;
    TiffFlags clearedAtStart = 0;
    // The entries IFD0 must have: fewestEntries to 100.
    uint16_t fewestEntries = 2;
    TextReading model;
    TextReading make;
    // Each in ascending order of length.
    std::vector<ModelRow> modelRows;
    std::vector<MakerRow> makerRows;
    PentaxRule pentax;
    // The directory count's limit on a directory's entries.
    std::optional<uint32_t> directoryCountMostEntries;

    // A DNGVersion or DNGBackwardVersion tag ends the analysis: it sets, clears, answers.
    TiffFlags dngStopSets = 0;
    TiffFlags dngStopClears = 0;
    bool dngStopAnswer = false;
    // When one of these is set after the entries the answer is yes at once.
    TiffFlags answerBeforePlainTest = 0;
    // The plain-TIFF test (magic 42 and no raw mark): clears, sets TiffFound and
    // RawTiffFound as the Make was seen, answers.
    TiffFlags plainTiffClears = 0;
    bool plainTiffAnswer = false;
    // Otherwise the answer is whether one of these is set.
    TiffFlags answer = 0;
    // Whether the plain-TIFF test is made at all.
    bool plainTiffTest = true;
    // Cleared after the entries when nothing marked the candidate RAW (before the answer).
    TiffFlags clearedWithoutRawMark = 0;

    static CameraProfile arw();
    static CameraProfile sr2();
    static CameraProfile kdc();
    static CameraProfile k25();
    static CameraProfile dcr();
    static CameraProfile pef();
    static CameraProfile dng();
    static CameraProfile cr2();
    static CameraProfile nef();
    static CameraProfile tiff();
    static CameraProfile orf();
    static CameraProfile rawPanasonic();
    static CameraProfile leica();
    static CameraProfile threefr();
};
