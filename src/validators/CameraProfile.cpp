#include "CameraProfile.h"

#include <string_view>

using namespace std::literals;

namespace {

using Row = CameraProfile::MakerRow;
using Cond = CameraProfile::HeaderCondition;
using Then = CameraProfile::Then;

constexpr uint32_t kTextOffsetCap = 0x6400000;
constexpr uint32_t kOffsetCap = 0x9600000;

// The Make names of the fullest form; canonThen is what a Canon TIFF that is no CR2 does.
std::vector<Row> fullestMakerRows(Then canonThen)
{
    return {
        {"Canon", Cond::TiffMagicAndCr, CanonCr2Found, false, Then::AnswerNo},
        {"Canon", Cond::TiffMagicNoCr, CanonRawTiff | RawTiffFound | TiffFound, false, canonThen},
        {"NIKON", Cond::None, NikonNefFound},
        {"LEICA", Cond::U00, LeicaFound, true},
        {"Phase", Cond::None, TiffFound | RawTiffFound},
        {"PENTAX", Cond::None, 0, false, Then::PentaxRule},
        {"OLYMPUS", Cond::ROorRS, OlympusOrfFound, true},
        {"Panason", Cond::U00, RawPanasonicFound, true},
        {"Hasselb", Cond::None, ThreefrFound},
    };
}

// The Kodak Model names; stops says whether a Kodak DC25, DC120, DC50 or P880 ends the
// examination.
std::vector<CameraProfile::ModelRow> kodakModelRows(bool stops)
{
    return {
        {"DCS PRO\0"sv, 0, KodakDcrFound},
        {"DCS 669C\0"sv, 0, KodakDcrFound},
        {"KODAK DC25", 0, KodakK25Found, 0, stops},
        {"DCS Pro SLR", 0, KodakDcrFound},
        {"Kodak DC120", 0, KodakKdcFound, 0, stops},
        {"DCS", 11, KodakDcrFound},
        {"Kodak Digital Science DC50", 0, KodakKdcFound, 0, stops},
        {"KODAK P880 ZOOM DIGITAL CAMERA", 0, KodakKdcFound, 0, stops},
    };
}

// The found flags the profile's own tables can set: what its DNG stop and its plain-TIFF
// test clear.
TiffFlags settable(const CameraProfile& p)
{
    TiffFlags flags = 0;
    for (const auto& row : p.modelRows)
        flags |= row.sets;
    for (const auto& row : p.makerRows) {
        flags |= row.sets;
        if (row.then == Then::PentaxRule)
            flags |= p.pentax.onTiff | (p.pentax.scanForDng ? TiffFlags(PentaxDngFound) : 0)
                | (p.pentax.marksPef ? TiffFlags(PentaxPefFound) : 0);
        if (row.then == Then::SonySearch)
            flags |= SonySr2Found;
    }
    return flags & ~(CanonRawTiff | RawTiffFound | SonyArwA100 | SonyArwA700);
}

CameraProfile finished(CameraProfile p)
{
    p.dngStopClears |= (CanonCrwFound | settable(p) | TiffFound) & ~p.dngStopSets;
    p.plainTiffClears = (CanonCrwFound | settable(p) | PentaxDngFound) & ~TiffFound;
    return p;
}

// The Kodak and Sony forms that differ from the fullest one in their tables only.
CameraProfile kodakOrSony(TiffFamilyMember member, CameraProfile::TextReading model, CameraProfile::TextReading make)
{
    CameraProfile p;
    p.member = member;
    p.clearedAtStart = CanonCrwFound;
    p.model = model;
    p.make = make;
    p.makerRows = fullestMakerRows(Then::AnswerNo);
    p.pentax = {true, true};
    p.dngStopSets = PentaxDngFound;
    p.answer = TiffFamily::foundFlag(member);
    return p;
}

// The PENTAX and DNG forms: the Make alone, 8 characters up to 0x9600000, and the fullest
// Make names. (Their OLYMPUS name sets no raw mark, which changes nothing: a header that
// it matches has no TIFF magic for the plain-TIFF test.) pef: the PENTAX rule keeps the
// PEF flag, and a DNG tag answers no.
CameraProfile pentaxOrDng(TiffFamilyMember member, bool pef)
{
    CameraProfile p;
    p.member = member;
    p.clearedAtStart = CanonCr2Found | CanonCrwFound | LeicaFound | NikonNefFound | OlympusOrfFound
        | RawPanasonicFound | TiffFound | (pef ? TiffFlags(PentaxPefFound) : 0);
    p.make = {true, kOffsetCap, 8, false, true};
    p.makerRows = fullestMakerRows(Then::Continue);
    p.pentax = {true, pef};
    p.dngStopSets = PentaxDngFound;
    p.dngStopAnswer = !pef;
    p.answer = TiffFamily::foundFlag(member);
    return finished(p);
}

} // namespace

CameraProfile CameraProfile::arw()
{
    CameraProfile p;
    p.member = TiffFamilyMember::Arw;
    p.clearedFirst = RawTiffFound | SonyArwA100 | SonyArwA700;
    p.clearedAtStart = CanonCr2Found | CanonCrwFound | LeicaFound | NikonNefFound | OlympusOrfFound | PentaxPefFound
        | PentaxDngFound | RawPanasonicFound | SonySr2Found | TiffFound;
    p.fewestEntries = 4;
    p.model = {true, kTextOffsetCap, 30, true, true};
    p.make = {true, kTextOffsetCap, 8, false, true};
    p.modelRows = {{"DSC-R1\0"sv, 0, SonySr2Found}};
    auto kodak = kodakModelRows(true);
    p.modelRows.push_back(kodak[0]);
    for (auto name : {"DSLR-A900", "DSLR-A700", "DSLR-A200", "DSLR-A300", "DSLR-A350"})
        p.modelRows.push_back({name, 0, SonyArwA700, SonyArwA100});
    p.modelRows.push_back({"DSLR-A100", 0, SonyArwA100, SonyArwA700});
    p.modelRows.insert(p.modelRows.end(), kodak.begin() + 1, kodak.end());
    p.makerRows = fullestMakerRows(Then::Continue);
    p.pentax = {true, true};
    p.directoryCountMostEntries = 100;
    p.dngStopSets = PentaxDngFound;
    p.dngStopClears = RawTiffFound;
    p.answer = SonyArwA100 | SonyArwA700;
    return finished(p);
}

CameraProfile CameraProfile::sr2()
{
    CameraProfile p = kodakOrSony(TiffFamilyMember::Sr2, {true, std::nullopt, 32, false, false},
        {true, kTextOffsetCap, 30, true, true});
    p.modelRows = kodakModelRows(false);
    p.makerRows.insert(p.makerRows.begin(), {"SONY", Cond::None, 0, false, Then::SonySearch});
    p.answerBeforePlainTest = SonySr2Found;
    return finished(p);
}

CameraProfile CameraProfile::kdc()
{
    CameraProfile p = kodakOrSony(TiffFamilyMember::Kdc, {true, std::nullopt, 32, false, false},
        {true, std::nullopt, 32, false, true});
    p.modelRows = kodakModelRows(false);
    for (auto name : {"Kodak DC120", "Kodak Digital Science DC50", "KODAK P880 ZOOM DIGITAL CAMERA"})
        p.makerRows.push_back({name, Cond::None, KodakKdcFound});
    return finished(p);
}

CameraProfile CameraProfile::k25()
{
    CameraProfile p = kodakOrSony(TiffFamilyMember::K25, {true, kOffsetCap, 30, true, false},
        {true, kOffsetCap, 32, false, true});
    p.modelRows = {{"DCS PRO\0"sv, 0, KodakDcrFound}, {"DCS 669C\0"sv, 0, KodakDcrFound},
        {"KODAK DC25", 0, KodakK25Found}, {"DCS", 11, KodakDcrFound}};
    return finished(p);
}

CameraProfile CameraProfile::dcr()
{
    CameraProfile p = kodakOrSony(TiffFamilyMember::Dcr, {true, kOffsetCap, 30, true, false},
        {true, kOffsetCap, 32, false, true});
    p.modelRows = {{"DCS", 11, KodakDcrFound}};
    return finished(p);
}

CameraProfile CameraProfile::tiff()
{
    CameraProfile p;
    p.member = TiffFamilyMember::Tiff;
    p.clearedFirst = RawTiffFound;
    p.clearedAtStart = CanonCrwFound | LeicaFound | OlympusOrfFound | RawPanasonicFound;
    p.make = {true, kOffsetCap, 8, false, true};
    p.makerRows = fullestMakerRows(Then::Continue);
    p.makerRows[0].sets = 0;
    std::erase_if(p.makerRows, [](const Row& row) { return row.name == "NIKON"; });
    p.plainTiffAnswer = true;
    p.answer = TiffFound;
    return finished(p);
}

CameraProfile CameraProfile::pef()
{
    return pentaxOrDng(TiffFamilyMember::Pef, true);
}

CameraProfile CameraProfile::dng()
{
    return pentaxOrDng(TiffFamilyMember::Dng, false);
}
