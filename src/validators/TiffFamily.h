#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct ScanContext;

// The fourteen validators built on the TIFF container, in the order the carving loop asks
// them.
enum class TiffFamilyMember { Arw, Sr2, Kdc, K25, Dcr, Pef, Dng, Cr2, Nef, Tiff, Orf, RawPanasonic, Leica, Threefr };

// The flags of ScanContext that the analysis of a TIFF-based candidate sets, as bits, so
// that the analysis tables can name sets of them.
enum TiffFlag : uint32_t {
    SonySr2Found = 1u << 0,
    KodakKdcFound = 1u << 1,
    KodakK25Found = 1u << 2,
    KodakDcrFound = 1u << 3,
    PentaxPefFound = 1u << 4,
    PentaxDngFound = 1u << 5,
    CanonCr2Found = 1u << 6,
    NikonNefFound = 1u << 7,
    TiffFound = 1u << 8,
    OlympusOrfFound = 1u << 9,
    RawPanasonicFound = 1u << 10,
    LeicaFound = 1u << 11,
    ThreefrFound = 1u << 12,
    CanonCrwFound = 1u << 13,
    RawTiffFound = 1u << 14,
    CanonRawTiff = 1u << 15,
    SonyArwA100 = 1u << 16,
    SonyArwA700 = 1u << 17,
};
using TiffFlags = uint32_t;

// What the members share through ScanContext: which of them are in the run's list, the
// flags their analysis leaves, and the rule by which a later member answers from an
// earlier member's analysis of the same candidate. Docs: docs/formats/camera-identification.md.
class TiffFamily {
public:
    static constexpr int kMembers = 14;

    // nullopt for a class that is no member.
    static std::optional<TiffFamilyMember> memberOf(std::string_view className);
    static std::string_view className(TiffFamilyMember member);

    static bool& selected(ScanContext& context, TiffFamilyMember member);
    static void clearSelected(ScanContext& context);

    // The found flag a member answers with when it reuses an analysis (0 for ARW, which
    // always analyses).
    static TiffFlags foundFlag(TiffFamilyMember member);
    // Whether one of the members whose analysis this member takes over is selected: it
    // has then analysed (or reused an analysis of) the candidate already, since the loop
    // asks in order and stops at the first yes.
    static bool reuses(const ScanContext& context, TiffFamilyMember member);

    // Whether any of flags is set.
    static bool any(const ScanContext& context, TiffFlags flags);
    static void set(ScanContext& context, TiffFlags flags, bool value);
    // The flags that are set, among flags.
    static TiffFlags which(const ScanContext& context, TiffFlags flags);
};
