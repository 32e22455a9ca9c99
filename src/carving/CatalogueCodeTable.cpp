/*
 * Turns the numeric type code of a Sig into a validator call and writes what the validator found
 * back into the Sig. The table is a compile-time array indexed by the code itself, so a lookup is
 * one bounds test and one index. A hit goes through check(), which picks the entry, settles the
 * codes that have no validator to run, calls the function pointer for the others, and passes a
 * find first to record() and then to the validation's keep(). A validator sees the Sig as const,
 * so the Sig's fields change only after it has said yes.
 */
#include "CatalogueCodeTable.h"

#include "CameraRawValidators.h"
#include "CatalogueValidation.h"
#include "DocumentValidators.h"
#include "ImageValidators.h"
#include "InDesignValidator.h"
#include "OutlookRecordValidators.h"
#include "IsoMediaValidators.h"
#include "Mp3Validator.h"
#include "MpegValidators.h"
#include "RiffIffValidators.h"
#include "Sig.h"
#include "TiffValidators.h"

#include <array>

namespace {

using Entry = CatalogueCodeTable::Entry;
using Status = CatalogueCodeTable::Status;
using Skip = CatalogueCodeTable::SkipRule;

// Sets the status and the function pointer together, because check() calls the pointer of a Built
// entry without testing it for null.
constexpr Entry built(uint32_t code, std::string_view name, Skip skip, CatalogueCodeTable::Validator check)
{
    return {code, name, Status::Built, skip, check};
}

constexpr Entry notYet(uint32_t code, std::string_view name, Skip skip)
{
    return {code, name, Status::NotBuiltYet, skip, nullptr};
}

// The null pointer and the Kept rule do no work here: check() answers for this status before it
// reaches the validator call or record().
constexpr Entry noCheck(uint32_t code)
{
    return {code, {}, Status::NoCheck, Skip::Kept, nullptr};
}

// Docs: docs/formats/catalogue-validators.md.
constexpr std::array<Entry, 48> kEntries{{
    noCheck(0),
    noCheck(1),
    built(2, "checkBMPFileAtBlock", Skip::No, &ImageValidators::checkBMPFileAtBlock),
    built(3, "checkJPGFileAtBlock", Skip::WhenEndFound, &ImageValidators::checkJPGFileAtBlock),
    built(4, "checkGIFFileAtBlock", Skip::Yes, &ImageValidators::checkGIFFileAtBlock),
    built(5, "checkTIFF_FileAtBlock", Skip::Yes, &TiffValidators::checkTIFF_FileAtBlock),
    built(6, "checkPNGFileAtBlock", Skip::Yes, &ImageValidators::checkPNGFileAtBlock),
    noCheck(7),
    built(8, "checkCR2FileAtBlock", Skip::Yes, &CameraRawValidators::checkCR2FileAtBlock),
    built(9, "checkNEF_FileAtBlock", Skip::Yes, &CameraRawValidators::checkNEF_FileAtBlock),
    built(10, "checkSONY_RAWFileAtBlock", Skip::Yes, &CameraRawValidators::checkSONY_RAWFileAtBlock),
    built(11, "checkMRWFileAtBlock", Skip::No, &CameraRawValidators::checkMRWFileAtBlock),
    built(12, "checkORF_FileAtBlock", Skip::Yes, &CameraRawValidators::checkORF_FileAtBlock),
    // A WAVE file jumps only when it holds MPEG audio, sized to its last frame.
    built(13, "checkWAVFileAtBlock", Skip::WhenEndFound, &RiffIffValidators::checkWAVFileAtBlock),
    built(14, "checkMIDIFileAtBlock", Skip::Yes, &RiffIffValidators::checkMIDIFileAtBlock),
    built(15, "checkMOVFileAtBlock", Skip::No, &IsoMediaValidators::checkMOVFileAtBlock),
    built(16, "checkMP3FileAtBlock", Skip::Yes, &Mp3Validator::checkMP3FileAtBlock),
    built(17, "checkMP4FileAtBlock", Skip::Yes, &IsoMediaValidators::checkMP4FileAtBlock),
    built(18, "checkAVIFileAtBlock", Skip::No, &RiffIffValidators::checkAVIFileAtBlock),
    built(19, "checkMPGFileAtBlock", Skip::Yes, &MpegValidators::checkMPGFileAtBlock),
    built(20, "checkICNS_FileAtBlock", Skip::No, &ImageValidators::checkICNS_FileAtBlock),
    built(21, "checkZIP_FileAtBlock", Skip::WhenEndFound, &DocumentValidators::checkZIP_FileAtBlock),
    noCheck(22),
    built(23, "checkRAR_FileAtBlock", Skip::Yes, &DocumentValidators::checkRAR_FileAtBlock),
    built(24, "checkPDF_FileAtBlock", Skip::WhenEndFound, &DocumentValidators::checkPDF_FileAtBlock),
    // The RTF validator uses skipSize for the number of its graphics.
    built(25, "checkRTF_FileAtBlock", Skip::Kept, &DocumentValidators::checkRTF_FileAtBlock),
    built(26, "check3GPP_FileAtBlock", Skip::Yes, &IsoMediaValidators::check3GPP_FileAtBlock),
    built(27, "check3GPP2_FileAtBlock", Skip::Yes, &IsoMediaValidators::check3GPP2_FileAtBlock),
    built(28, "checkAIFF_FileAtBlock", Skip::No, &RiffIffValidators::checkAIFF_FileAtBlock),
    noCheck(29),
    built(30, "checkMSOFileAtBlock", Skip::No, &DocumentValidators::checkMSOFileAtBlock),
    built(31, "checkMTSFileAtBlock", Skip::Yes, &MpegValidators::checkMTSFileAtBlock),
    built(32, "checkOlk14CategoryFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14CategoryFileAtBlock),
    built(33, "checkOlk14ContactFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14ContactFileAtBlock),
    built(34, "checkOlk14DBHeaderFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14DBHeaderFileAtBlock),
    built(35, "checkOlk14FoldFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14FoldFileAtBlock),
    built(36, "checkOlk14FolderFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14FolderFileAtBlock),
    built(37, "checkOlk14MailAccountFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14MailAccountFileAtBlock),
    built(38, "checkOlk14MsgSourceFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14MsgSourceFileAtBlock),
    built(39, "checkOlk14MessageFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14MessageFileAtBlock),
    built(40, "checkOlk14PrefFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14PrefFileAtBlock),
    built(41, "checkOlk14RecentFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14RecentFileAtBlock),
    built(42, "checkOlk14RuleFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14RuleFileAtBlock),
    built(43, "checkOlk14SearchFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14SearchFileAtBlock),
    built(44, "checkOlk14ScheduleFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14ScheduleFileAtBlock),
    built(45, "checkOlk14SignatureFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14SignatureFileAtBlock),
    built(46, "checkOlk14UIDFileAtBlock", Skip::No, &OutlookRecordValidators::checkOlk14UIDFileAtBlock),
    built(47, "checkInddAndOtherSuchFileAtBlock", Skip::No, &InDesignValidator::checkInddAndOtherSuchFileAtBlock),
}};

// entryFor() uses a code as an index without comparing typeOfFile, so a misplaced row would send
// hits to another type's validator. With the row of code 7 left out, for example, code 8 would sit
// at index 7 and this returns false.
constexpr bool inOrder()
{
    for (uint32_t code = 0; code < kEntries.size(); ++code) {
        if (kEntries[code].typeOfFile != code)
            return false;
    }
    return true;
}
// This also catches a row missing at the end: the array keeps its 48 elements, the last one is
// zero-initialised, and its code 0 differs from index 47.
static_assert(inOrder(), "one entry per code, in order");

} // namespace

std::span<const Entry> CatalogueCodeTable::entries()
{
    // The span points into a constant with static storage, so it stays valid for the whole run.
    return kEntries;
}

const Entry& CatalogueCodeTable::entryFor(uint32_t typeOfFile)
{
    // Code 47 is the last real index; 48 fails the test and gets entry 0. The entry returned then
    // says typeOfFile 0, so take the code from the Sig, not from the entry.
    return typeOfFile < kEntries.size() ? kEntries[typeOfFile] : kEntries[0];
}

CatalogueCodeTable::Answer CatalogueCodeTable::check(CatalogueValidation& validation, uint64_t atBlock, Sig& sig)
{
    const Entry& entry = entryFor(sig.typeOfFile());
    switch (entry.status) {
    case Status::NoCheck:
        // Returns before record(), so foundSize keeps the caller's value. When that is 0,
        // CatalogueHits::sizeOf() falls back on the Sig's maximum size.
        return Answer::Yes;
    case Status::NotBuiltYet:
        validation.countNotBuiltYet(sig.typeOfFile());
        return Answer::NotBuiltYet;
    case Status::Built:
        break;
    }
    // Only Built entries get this far, which is what makes the unchecked call through the pointer
    // valid.
    std::optional<CatalogueFind> find = entry.check(validation, atBlock, sig);
    if (!find)
        return Answer::No;
    // The order matters to keep(): it is handed the Sig with its size, skip fields and extension
    // already updated from this find.
    record(*find, entry.skip, validation.bytesPerSector(), sig);
    validation.keep(*find, sig);
    return Answer::Yes;
}

// Works in dependent steps: the rule first decides skipFileSize, and the value just stored then
// decides whether skipSize is written. A JPEG find without an end mark, under WhenEndFound, gets
// skipFileSize false and its skipSize stays as it was.
void CatalogueCodeTable::record(const CatalogueFind& find, SkipRule skip, uint32_t bytesPerSector, Sig& sig)
{
    sig.setFoundSize(find.size);
    // Kept must bypass both skip fields. For an RTF hit, CatalogueHits::addFileToListAtBlock()
    // reads a non-zero skipSize as a text with graphics, and a sector count written here would be
    // mistaken for that.
    if (skip != SkipRule::Kept)
        sig.setSkipFileSize(skip == SkipRule::Yes || (skip == SkipRule::WhenEndFound && find.endFound));
    // The division rounds down: a find of 10,000 bytes on 512-byte sectors gives 19, the sector in
    // which its last bytes lie, and a find shorter than a sector gives 0. A jump, when set, takes
    // the place of the size even if it is smaller. A sector size of 0 gives 0 instead of a
    // division by zero.
    if (skip != SkipRule::Kept && sig.skipFileSize())
        sig.setSkipSize(bytesPerSector ? find.jump.value_or(find.size) / bytesPerSector : 0);
    // An empty extension means no change. CatalogueHits builds folder and file names from the
    // Sig's extension, so a new one has to be in place before the nodes of the hit are made.
    if (!find.extension.empty())
        sig.setExtension(find.extension);
}
