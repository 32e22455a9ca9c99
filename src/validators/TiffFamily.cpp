/*
 * Holds two tables that tie family members and flag bits to fields of ScanContext, and answers
 * questions about both by walking bit masks. One table is indexed by the member's enum value, the
 * other by the bit number of the flag. The state itself stays in the ScanContext passed in, so the
 * functions keep nothing between calls. Reordering an enum without its table would silently
 * connect the wrong fields.
 */
#include "TiffFamily.h"

#include "ScanContext.h"

#include <array>
#include <bit>

namespace {

using M = TiffFamilyMember;

// The mask bit equals the enum value: Arw is 1, Sr2 is 2, Kdc is 4.
constexpr uint32_t bit(M member)
{
    return 1u << int(member);
}

struct Row {
    std::string_view className;
    // A pointer to member, so one constant table serves whichever ScanContext a caller passes.
    bool ScanContext::*selected;
    TiffFlags found;
    // The members whose analysis this one takes over.
    uint32_t reusedFrom;
};

// The Kodak members Kdc, K25 and Dcr are left out, so Orf and the later members do not reuse on
// their account.
constexpr uint32_t kBeforeOrf = bit(M::Arw) | bit(M::Sr2) | bit(M::Pef) | bit(M::Dng) | bit(M::Cr2) | bit(M::Nef)
    | bit(M::Tiff);

// Rows stand in enum order because they are looked up by index. Each reusedFrom names only earlier
// rows, since a later member has not yet been asked when this one is.
const std::array<Row, TiffFamily::kMembers> kRows = {{
    {"ArwFileCheck", &ScanContext::bArwSelected, 0, 0},
    {"Sr2FileCheck", &ScanContext::bSonySr2Selected, SonySr2Found, bit(M::Arw)},
    {"KdcFileCheck", &ScanContext::bKdcSelected, KodakKdcFound, bit(M::Arw) | bit(M::Sr2)},
    {"K25FileCheck", &ScanContext::bK25Selected, KodakK25Found, bit(M::Arw) | bit(M::Sr2) | bit(M::Kdc)},
    {"DcrFileCheck", &ScanContext::bKodakDcrSelected, KodakDcrFound,
        bit(M::Arw) | bit(M::Sr2) | bit(M::Kdc) | bit(M::K25)},
    {"PefFileCheck", &ScanContext::bPentaxSelected, PentaxPefFound, bit(M::Arw) | bit(M::Sr2)},
    {"DngFileCheck", &ScanContext::bDngSelected, PentaxDngFound, bit(M::Arw) | bit(M::Sr2) | bit(M::Pef)},
    {"Cr2FileCheck", &ScanContext::bCanonSelected, CanonCr2Found,
        bit(M::Arw) | bit(M::Sr2) | bit(M::Pef) | bit(M::Dng)},
    {"NefFileCheck", &ScanContext::bNikonSelected, NikonNefFound,
        bit(M::Arw) | bit(M::Sr2) | bit(M::Pef) | bit(M::Dng) | bit(M::Cr2)},
    {"TiffFileCheck", &ScanContext::bTiffSelected, TiffFound,
        bit(M::Arw) | bit(M::Sr2) | bit(M::Kdc) | bit(M::K25) | bit(M::Dcr) | bit(M::Pef) | bit(M::Dng) | bit(M::Cr2)
            | bit(M::Nef)},
    {"OrfFileCheck", &ScanContext::bOlympusSelected, OlympusOrfFound, kBeforeOrf},
    {"RawPanasonicFileCheck", &ScanContext::bRawPanasonicSelected, RawPanasonicFound, kBeforeOrf | bit(M::Orf)},
    {"LeicaFileCheck", &ScanContext::bLeicaSelected, LeicaFound, kBeforeOrf | bit(M::Orf) | bit(M::RawPanasonic)},
    {"ThreefrFileCheck", &ScanContext::bThreefrFileSelected, ThreefrFound,
        kBeforeOrf | bit(M::Orf) | bit(M::RawPanasonic) | bit(M::Leica)},
}};

// The fields of ScanContext in the order of the TiffFlag bits.
constexpr std::array<bool ScanContext::*, 18> kFlagFields = {&ScanContext::bSonySr2FileFound,
    &ScanContext::bKodakKdcFileFound, &ScanContext::bKodakK25FileFound, &ScanContext::bKodakDcrFileFound,
    &ScanContext::bPentaxPefFileFound, &ScanContext::bPentaxDngFileFound, &ScanContext::bCanonCr2FileFound,
    &ScanContext::bNikonNefFileFound, &ScanContext::bTiffFileFound, &ScanContext::bOlympusOrfFileFound,
    &ScanContext::bRawPanasonicFileFound, &ScanContext::bLeicaFileFound, &ScanContext::bThreefrFileFound,
    &ScanContext::bCanonCrwFileFound, &ScanContext::bRawTiffFileFound, &ScanContext::bCanonRawTiff,
    &ScanContext::bSonyArwA100File, &ScanContext::bSonyArwA700File};

const Row& row(M member)
{
    return kRows[size_t(member)];
}

} // namespace

std::optional<TiffFamilyMember> TiffFamily::memberOf(std::string_view className)
{
    // The index of the matching row is the member's enum value.
    for (int m = 0; m < kMembers; ++m)
        if (kRows[size_t(m)].className == className)
            return TiffFamilyMember(m);
    return std::nullopt;
}

std::string_view TiffFamily::className(TiffFamilyMember member)
{
    return row(member).className;
}

// Gives a reference into context, so the caller can both read and set the choice.
bool& TiffFamily::selected(ScanContext& context, TiffFamilyMember member)
{
    return context.*row(member).selected;
}

void TiffFamily::clearSelected(ScanContext& context)
{
    for (const auto& r : kRows)
        context.*r.selected = false;
}

TiffFlags TiffFamily::foundFlag(TiffFamilyMember member)
{
    // The 0 of ARW makes a later any() with it false.
    return row(member).found;
}

// The header test of every sector whose first byte reaches 0x49 comes here, so these walk
// only the bits that are set.
bool TiffFamily::reuses(const ScanContext& context, TiffFamilyMember member)
{
    // m &= m - 1 drops the lowest set bit and countr_zero gives its row. For Kdc the mask is 3:
    // row 0 (Arw) is tested, then row 1 (Sr2), then m is 0. An empty mask, as for Arw, gives false
    // at once.
    for (uint32_t m = row(member).reusedFrom; m; m &= m - 1)
        if (context.*kRows[size_t(std::countr_zero(m))].selected)
            return true;
    return false;
}

bool TiffFamily::any(const ScanContext& context, TiffFlags flags)
{
    return which(context, flags) != 0;
}

TiffFlags TiffFamily::which(const ScanContext& context, TiffFlags flags)
{
    TiffFlags set = 0;
    // The mask keeps the 18 bits that have a field; a higher bit would index past the table. f &
    // -f isolates the lowest bit: for flags 12 with only bKodakDcrFileFound true, bit 4 is skipped
    // and bit 8 is returned.
    for (TiffFlags f = flags & ((1u << kFlagFields.size()) - 1); f; f &= f - 1)
        if (context.*kFlagFields[size_t(std::countr_zero(f))])
            set |= f & -f;
    return set;
}

void TiffFamily::set(ScanContext& context, TiffFlags flags, bool value)
{
    // Flags not named keep their value, so a caller can clear one group without losing another.
    for (TiffFlags f = flags & ((1u << kFlagFields.size()) - 1); f; f &= f - 1)
        context.*kFlagFields[size_t(std::countr_zero(f))] = value;
}
