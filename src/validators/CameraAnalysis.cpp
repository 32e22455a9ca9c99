/*
 * Decides whether a TIFF-like header belongs to one camera raw format, with the rules supplied by
 * a CameraProfile. isFile either reuses the flags already in the scan context or runs analyse,
 * which walks the first directory entry by entry. Model and maker texts are matched against the
 * profile's rows, which set and clear flags in the context. A Step::No ends the walk at once;
 * otherwise the answer is read from the flags at the end, so the order of clears, rows and final
 * tests matters.
 */
#include "CameraAnalysis.h"

#include "ByteView.h"
#include "CancelScanning.h"
#include "ReadWindow.h"
#include "ScanContext.h"
#include "TiffDirectoryCount.h"
#include "TiffReader.h"
#include "TiffTag.h"

#include <algorithm>

namespace {

constexpr uint32_t kFirstDirectoryLowest = 8;
constexpr uint32_t kFirstDirectoryHighest = 0x9600000;
constexpr uint16_t kMostEntries = 100;
constexpr uint32_t kSonyModelOffsetCap = 0x6400000;

bool isDngVersion(uint16_t tag)
{
    return tag == TiffTag::DNGVersion || tag == TiffTag::DNGBackwardVersion;
}

std::string upToZero(const std::string& text)
{
    // Without a zero, find gives npos and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

} // namespace

// The state of one analysis, handed from step to step; it refers to the header and reader of
// analyse and must not outlive that call.
struct CameraAnalysis::Walk {
    FileHeader header;
    TiffReader& tiff;
    uint32_t firstDirectory;
    uint16_t count;
    // Evidence of raw data, which keeps the file out of the plain TIFF test.
    bool rawMark = false;
    // Set when a text is read whose profile asks for it; passed on as bRawTiffFileFound for a
    // plain TIFF.
    bool makeSeen = false;
    // Set when an entry ended the analysis with its own answer.
    std::optional<bool> answer;
};

CameraAnalysis::CameraAnalysis(CameraProfile profile, const ReadVolume& reader, const std::string& path,
    ScanContext& context)
    : profile_(std::move(profile)), reader_(reader), path_(path), context_(context)
{
}

bool CameraAnalysis::isFile(FileHeader header, uint64_t sector)
{
    // The directory is not walked again here, so make_ and model_ keep the values of the last
    // analysis.
    if (TiffFamily::reuses(context_, profile_.member))
        return TiffFamily::any(context_, TiffFamily::foundFlag(profile_.member));
    return analyse(header, sector);
}

bool CameraAnalysis::analyse(FileHeader header, uint64_t sector)
{
    make_.clear();
    model_.clear();
    // Cleared even when the header shows no byte order; clearedAtStart waits until one is found.
    TiffFamily::set(context_, profile_.clearedFirst, false);
    auto littleEndian = context_.takeByteOrder(header);
    if (!littleEndian)
        return false;
    TiffFamily::set(context_, profile_.clearedAtStart, false);
    // A Canon CRW also opens with a byte order mark but holds no TIFF directory, so it is flagged
    // and refused before an offset is taken from it.
    if (ByteView(header).matches(6, "HEAPCCDR")) {
        context_.bCanonCrwFileFound = true;
        return false;
    }
    uint32_t first = TiffReader::firstDirectory(header, *littleEndian);
    // The TIFF header takes 8 bytes, so no directory can start before byte 8.
    if (first < kFirstDirectoryLowest || first > kFirstDirectoryHighest)
        return false;

    ReadWindow window(reader_, path_, context_, sector);
    TiffReader tiff(window, *littleEndian);
    auto count = tiff.entryCount(first);
    if (!count || *count < profile_.fewestEntries || *count > kMostEntries)
        return false;
    Walk walk{header, tiff, first, *count, false, false, std::nullopt};
    for (uint32_t i = 0; i < walk.count; ++i) {
        if (bCancelScanning)
            return false;
        // A failed read leaves answer empty and counts as false; only a DNG version entry fills
        // it.
        if (entry(walk, i) == Step::No)
            return walk.answer.value_or(false);
    }

    // Comes before the plain TIFF test so that these flags win over it.
    if (TiffFamily::any(context_, profile_.answerBeforePlainTest))
        return true;
    if (profile_.plainTiffTest && TiffReader::hasMagic(header) && !walk.rawMark) {
        TiffFamily::set(context_, profile_.plainTiffClears, false);
        context_.bTiffFileFound = true;
        context_.bRawTiffFileFound = walk.makeSeen;
        return profile_.plainTiffAnswer;
    }
    // Without a raw mark these flags are dropped before the answer is read, so they cannot count
    // towards it.
    if (!walk.rawMark)
        TiffFamily::set(context_, profile_.clearedWithoutRawMark, false);
    return TiffFamily::any(context_, profile_.answer);
}

CameraAnalysis::Step CameraAnalysis::entry(Walk& walk, uint32_t index)
{
    auto e = walk.tiff.entry(walk.firstDirectory, index);
    if (!e)
        return Step::No;
    if (e->tag == TiffTag::Model && profile_.model.read) {
        auto model = text(walk, e->count, e->value, profile_.model);
        if (!model)
            return Step::No;
        // Only the stored copy is cut at the zero; the rows are matched against the text as read.
        model_ = upToZero(*model);
        testModel(*model);
    } else if (e->tag == TiffTag::Make && profile_.make.read) {
        auto make = text(walk, e->count, e->value, profile_.make);
        if (!make)
            return Step::No;
        make_ = upToZero(*make);
        if (testMake(walk, index, *make) == Step::No)
            return Step::No;
    } else if (isDngVersion(e->tag)) {
        // Entries after the DNG version are not looked at. Make (271) and Model (272) sort before
        // it, so their rows have normally set their flags by now.
        TiffFamily::set(context_, profile_.dngStopSets, true);
        TiffFamily::set(context_, profile_.dngStopClears, false);
        walk.answer = profile_.dngStopAnswer;
        return Step::No;
    } else if (e->tag == TiffTag::SubIFDs) {
        walk.rawMark = true;
    }
    return Step::Go;
}

std::optional<std::string> CameraAnalysis::text(
    Walk& walk, uint32_t count, uint32_t value, const CameraProfile::TextReading& how)
{
    // The callers turn an empty result into Step::No, so an offset past the limit ends the whole
    // analysis.
    if (how.mostOffset && value > *how.mostOffset)
        return std::nullopt;
    // With a limit of 20, a count of 6 reads 6 characters by count and 20 otherwise.
    uint32_t characters = how.byCount ? std::min(count, how.characters) : how.characters;
    auto text = walk.tiff.bytes(value, characters);
    if (text && how.marksMakeSeen)
        walk.makeSeen = true;
    return text;
}

void CameraAnalysis::testModel(const std::string& text)
{
    for (const auto& row : profile_.modelRows) {
        // A row that needs more text than was read ends the search instead of being skipped, so
        // the order of the rows counts.
        if (row.length() > text.size())
            break;
        // A non-zero anywhereWithin lets the name lie anywhere inside that many leading
        // characters: with 10, a name of 4 may start at 0 to 6.
        bool match = row.anywhereWithin ? text.substr(0, row.anywhereWithin).find(row.name) != std::string::npos
                                        : text.starts_with(row.name);
        if (!match)
            continue;
        // Clearing comes second, so a flag named in both lists ends up false. Unless the row
        // stops, later rows can change it again.
        TiffFamily::set(context_, row.sets, true);
        TiffFamily::set(context_, row.clears, false);
        if (row.stops)
            break;
    }
}

CameraAnalysis::Step CameraAnalysis::testMake(Walk& walk, uint32_t index, const std::string& text)
{
    for (const auto& row : profile_.makerRows) {
        if (row.name.size() > text.size())
            break;
        if (!text.starts_with(row.name) || !holds(row.condition, walk.header))
            continue;
        TiffFamily::set(context_, row.sets, true);
        // Set before the row's follow-up runs, because the Pentax rule may take the mark back.
        if (row.rawMark)
            walk.rawMark = true;
        switch (row.then) {
        case CameraProfile::Then::Continue:
            // Leaves only the switch; the next maker row is still tried.
            break;
        case CameraProfile::Then::AnswerNo:
            return Step::No;
        case CameraProfile::Then::PentaxRule:
            if (pentaxRule(walk, index) == Step::No)
                return Step::No;
            break;
        case CameraProfile::Then::SonySearch:
            if (sonySearch(walk, index) == Step::No)
                return Step::No;
            break;
        }
    }
    return Step::Go;
}

CameraAnalysis::Step CameraAnalysis::pentaxRule(Walk& walk, uint32_t makeIndex)
{
    if (profile_.pentax.scanForDng) {
        // Looks ahead of the walk for DNG tags, and goes on after a match, so an unreadable later
        // entry still ends the analysis.
        for (uint32_t i = makeIndex + 1; i < walk.count; ++i) {
            if (bCancelScanning)
                return Step::No;
            auto e = walk.tiff.entry(walk.firstDirectory, i);
            if (!e)
                return Step::No;
            if (isDngVersion(e->tag) || e->tag == TiffTag::UniqueCameraModel || e->tag == TiffTag::ColorMatrix1)
                context_.bPentaxDngFileFound = true;
        }
    }
    // Set provisionally; a directory count of 1 takes it back below.
    if (profile_.pentax.marksPef)
        context_.bPentaxPefFileFound = true;
    int directories =
        TiffDirectoryCount::pentaxRawTiffFile(walk.tiff.window(), walk.header, profile_.directoryCountMostEntries);
    // One directory is taken as a TIFF and two as raw data; a different count ends the analysis
    // with no.
    switch (directories) {
    case 1:
        if (profile_.pentax.marksPef)
            context_.bPentaxPefFileFound = false;
        TiffFamily::set(context_, profile_.pentax.onTiff, true);
        walk.rawMark = false;
        return Step::Go;
    case 2:
        walk.rawMark = true;
        return Step::Go;
    default:
        return Step::No;
    }
}

CameraAnalysis::Step CameraAnalysis::sonySearch(Walk& walk, uint32_t makeIndex)
{
    // Looks only behind the maker entry, where the sorted directory has the model.
    for (uint32_t i = makeIndex + 1; i < walk.count; ++i) {
        auto e = walk.tiff.entry(walk.firstDirectory, i);
        if (!e)
            return Step::No;
        if (e->tag != TiffTag::Model)
            continue;
        if (e->value > kSonyModelOffsetCap)
            return Step::No;
        // Six characters are exactly the length of "DSC-R1", so a longer name that begins with it
        // matches too.
        auto model = walk.tiff.bytes(e->value, 6);
        if (!model)
            return Step::No;
        if (*model == "DSC-R1") {
            context_.bSonySr2FileFound = true;
            break;
        }
    }
    // A different model is no failure: the flag stays as it was and the walk goes on.
    return Step::Go;
}

bool CameraAnalysis::holds(CameraProfile::HeaderCondition condition, FileHeader header) const
{
    // The header is indexed directly, so it must hold at least 10 bytes.
    switch (condition) {
    case CameraProfile::HeaderCondition::None:
        return true;
    case CameraProfile::HeaderCondition::TiffMagicAndCr:
        // Canon CR2 files carry "CR" at bytes 8 and 9 after a normal TIFF start; this case and the
        // next never hold for the same header.
        return TiffReader::hasMagic(header) && header[8] == 'C' && header[9] == 'R';
    case CameraProfile::HeaderCondition::TiffMagicNoCr:
        return TiffReader::hasMagic(header) && !(header[8] == 'C' && header[9] == 'R');
    case CameraProfile::HeaderCondition::U00:
        // Bytes 2 and 3 hold the number 42 in a standard TIFF; this case and the next accept other
        // marks in that place.
        return header[2] == 'U' && header[3] == 0;
    case CameraProfile::HeaderCondition::ROorRS:
        return header[2] == 'R' && (header[3] == 'O' || header[3] == 'S');
    }
    return false;
}
