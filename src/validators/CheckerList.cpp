/*
 * Keeps a run's validators sorted by registry position and puts each candidate sector to them
 * until one says yes or the header rules out going on. The validators and this list talk through
 * the shared context: isFile and fileSizeCalculation leave preview and skip marks there, test
 * turns them into an Outcome, and only then clears them for the next candidate. Adding a validator
 * also marks its TIFF-family member selected in that context.
 */
#include "CheckerList.h"

#include "ScanContext.h"
#include "TiffFamily.h"
#include "ValidatorRegistry.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint64_t kSmallestPreview = 1025;

bool isIsoMedia(std::string_view className)
{
    static constexpr std::array<std::string_view, 7> kIso = {"MovFileCheck", "Mp4FileCheck", "M4aFileCheck",
        "M4bFileCheck", "M4vFileCheck", "ThreeGpFileCheck", "ThreeGTwoFileCheck"};
    return std::find(kIso.begin(), kIso.end(), className) != kIso.end();
}

// The fifth byte of an ISO media file is the first letter of its first box type.
bool mayBeginIsoBox(uint8_t byte)
{
    // 'f' to 'x': "ftyp" and "moov" pass, while a byte of 0x00 or an upper-case letter does not.
    return byte >= 0x66 && byte <= 0x78;
}

} // namespace

CheckerList::CheckerList(ScanContext& context) : context_(context)
{
    TiffFamily::clearSelected(context_);
}

CheckerList::CheckerList(const std::string& path, ScanContext& context, std::span<const std::string_view> classNames)
    : CheckerList(context)
{
    for (const auto& entry : ValidatorRegistry::entries())
        if (entry.make && std::find(classNames.begin(), classNames.end(), entry.className) != classNames.end())
            add(entry.className, entry.make(path, context));
}

bool CheckerList::add(std::string_view className, std::unique_ptr<FileCheck> check)
{
    const auto* entry = ValidatorRegistry::find(className);
    if (!entry || !check)
        return false;
    // The position comes from pointer distance, so find must return an element of entries()
    // itself.
    size_t order = size_t(entry - ValidatorRegistry::entries().data());
    auto at = std::upper_bound(
        list_.begin(), list_.end(), order, [](size_t o, const Listed& listed) { return o < listed.order; });
    uint32_t first = check->firstByteOfHeader();
    bool iso = isIsoMedia(className);
    list_.insert(at, Listed{order, std::move(check), first, iso});
    if (iso)
        noIso_ = false;
    if (auto member = TiffFamily::memberOf(className))
        TiffFamily::selected(context_, *member) = true;
    return true;
}

CheckerList::Outcome CheckerList::test(FileHeader header, uint64_t sector)
{
    Outcome outcome;
    for (auto& listed : list_) {
        if (listed.check->isFile(header, sector)) {
            // A yes is final: even when the length is 0, no later validator is asked.
            uint64_t length = listed.check->fileSizeCalculation(header, sector);
            if (length > 0) {
                outcome.accepted = listed.check.get();
                outcome.length = length;
                outcome.parentKey = listed.check->parentKey();
                outcome.preview = takePreview(sector, length);
            }
            break;
        }
        // With a first byte of 0x49, a header starting 0x4D goes on to the next validator and one
        // starting 0x47 does not.
        if (header[0] >= listed.firstByteOfHeader)
            continue;
        if (!noIso_ && mayBeginIsoBox(header[4]))
            continue;
        break;
    }
    outcome.skip = context_.bSkipFileSize;
    context_.bSkipFileSize = false;
    context_.clearAfterCandidate();
    return outcome;
}

// A preview is handed on only when it lies inside the file that reported it, so a damaged
// header cannot make a preview larger than its file.
std::optional<CheckerList::Preview> CheckerList::takePreview(uint64_t sector, uint64_t length) const
{
    if (!context_.bRawJpgFileFound || context_.u64RawJpgFileSize < kSmallestPreview)
        return std::nullopt;
    Preview preview{
        context_.u64RawJpgFileSectorNumber, context_.uExtraBytesOfJpgFileOffset, context_.u64RawJpgFileSize};
    uint64_t bytesPerSector = context_.u32BytesInSectorForScanClasses;
    if (preview.sector < sector || preview.size > length)
        return std::nullopt;
    uint64_t sectors = preview.sector - sector;
    // Dividing keeps the product below from overflowing: with length 10000, size 2000 and 512-byte
    // sectors, at most 15 sectors pass.
    if (bytesPerSector == 0 || sectors > (length - preview.size) / bytesPerSector)
        return std::nullopt;
    uint64_t offset = sectors * bytesPerSector + preview.extraBytes;
    // The extra bytes can still push the end out; in that example 15 sectors make 7680, leaving
    // room for 320.
    if (offset > length - preview.size)
        return std::nullopt;
    return preview;
}
