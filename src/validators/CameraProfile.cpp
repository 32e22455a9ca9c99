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

// A Make name that answers no at once, whatever the header.
Row refused(std::string_view name)
{
    return {name, Cond::None, 0, false, Then::AnswerNo};
}

// The Make names of the CR2 and NEF forms: the fullest ones, with an OLYMPUS that sets no
// raw mark; a CR2's Canon goes on in CR2 and answers no at once, setting nothing, in NEF.
std::vector<Row> canonNikonMakerRows(bool cr2)
{
    auto rows = fullestMakerRows(Then::Continue);
    rows.front() = cr2 ? Row{"Canon", Cond::TiffMagicAndCr, CanonCr2Found}
                       : Row{"Canon", Cond::TiffMagicAndCr, 0, false, Then::AnswerNo};
    for (auto& row : rows)
        if (row.name == "OLYMPUS")
            row.rawMark = false;
    return rows;
}

// The forms of the members asked after TIFF (ORF, Panasonic, Leica, Hasselblad): the Make
// alone, 7 characters up to 0x9600000, and no plain-TIFF test.
CameraProfile lateMember(TiffFamilyMember member, std::vector<Row> makerRows)
{
    CameraProfile p;
    p.member = member;
    p.make = {true, kOffsetCap, 7, false, false};
    p.makerRows = std::move(makerRows);
    p.plainTiffTest = false;
    p.answer = TiffFamily::foundFlag(member);
    return p;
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

CameraProfile CameraProfile::pef()
{
    return pentaxOrDng(TiffFamilyMember::Pef, true);
}

CameraProfile CameraProfile::dng()
{
    return pentaxOrDng(TiffFamilyMember::Dng, false);
}

// The CR2 and NEF forms read the Make alone, 7 characters of it, and give their lists of
// what the DNG stop and the plain-TIFF test clear as they stand.
CameraProfile CameraProfile::cr2()
{
    CameraProfile p;
    p.member = TiffFamilyMember::Cr2;
    p.clearedAtStart = CanonCrwFound | LeicaFound | NikonNefFound | OlympusOrfFound | RawPanasonicFound | TiffFound;
    p.make = {true, kOffsetCap, 7, false, true};
    p.makerRows = canonNikonMakerRows(true);
    p.dngStopClears = CanonCr2Found | CanonCrwFound | LeicaFound | NikonNefFound | OlympusOrfFound | RawPanasonicFound
        | ThreefrFound | TiffFound;
    p.answerBeforePlainTest = CanonCr2Found;
    p.plainTiffClears = CanonCrwFound | LeicaFound | NikonNefFound | OlympusOrfFound | RawPanasonicFound | ThreefrFound;
    return p;
}

CameraProfile CameraProfile::nef()
{
    CameraProfile p;
    p.member = TiffFamilyMember::Nef;
    p.clearedAtStart = CanonCrwFound | LeicaFound | OlympusOrfFound | TiffFound | RawPanasonicFound;
    p.make = {true, kOffsetCap, 7, false, true};
    p.makerRows = canonNikonMakerRows(false);
    p.dngStopClears =
        CanonCrwFound | LeicaFound | NikonNefFound | OlympusOrfFound | RawPanasonicFound | ThreefrFound | TiffFound;
    p.plainTiffClears = CanonCrwFound | LeicaFound | NikonNefFound | OlympusOrfFound | RawPanasonicFound | ThreefrFound;
    p.answer = NikonNefFound;
    return p;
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

CameraProfile CameraProfile::orf()
{
    CameraProfile p = lateMember(TiffFamilyMember::Orf,
        {refused("Canon"), refused("NIKON"), {"LEICA", Cond::U00, LeicaFound, true},
            {"PENTAX", Cond::None, 0, false, Then::PentaxRule}, {"OLYMPUS", Cond::ROorRS, OlympusOrfFound},
            {"Panason", Cond::U00, RawPanasonicFound, true}, {"Hasselb", Cond::None, ThreefrFound}});
    p.clearedAtStart = CanonCrwFound | LeicaFound | OlympusOrfFound;
    // A PENTAX TIFF of one or two directories only loses the raw mark.
    p.pentax.onTiff = 0;
    p.dngStopClears = CanonCrwFound | LeicaFound | OlympusOrfFound | RawPanasonicFound | ThreefrFound;
    p.clearedWithoutRawMark = LeicaFound | RawPanasonicFound | ThreefrFound;
    return p;
}

CameraProfile CameraProfile::rawPanasonic()
{
    CameraProfile p = lateMember(TiffFamilyMember::RawPanasonic,
        {refused("Canon"), refused("NIKON"), {"LEICA", Cond::U00, LeicaFound, true}, refused("PENTAX"),
            refused("OLYMPUS"), {"Panason", Cond::U00, RawPanasonicFound, true},
            {"Hasselb", Cond::None, ThreefrFound}});
    p.clearedAtStart = CanonCrwFound | RawPanasonicFound;
    p.dngStopClears = CanonCrwFound | LeicaFound | RawPanasonicFound | ThreefrFound;
    p.clearedWithoutRawMark = LeicaFound | RawPanasonicFound | ThreefrFound;
    return p;
}

CameraProfile CameraProfile::leica()
{
    CameraProfile p = lateMember(TiffFamilyMember::Leica,
        {refused("Canon"), refused("NIKON"), {"LEICA", Cond::U00, LeicaFound, true},
            {"Hasselb", Cond::None, ThreefrFound}});
    p.clearedAtStart = CanonCrwFound | LeicaFound;
    p.dngStopClears = CanonCrwFound | LeicaFound | ThreefrFound;
    p.clearedWithoutRawMark = LeicaFound | ThreefrFound;
    return p;
}

CameraProfile CameraProfile::threefr()
{
    CameraProfile p = lateMember(TiffFamilyMember::Threefr,
        {refused("Canon"), refused("NIKON"), refused("LEICA"), {"Hasselb", Cond::None, ThreefrFound}});
    p.clearedAtStart = CanonCrwFound;
    p.dngStopClears = CanonCrwFound | ThreefrFound;
    p.clearedWithoutRawMark = ThreefrFound;
    return p;
}
