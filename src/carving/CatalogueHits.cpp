/*
 * Decides whether a hit is accepted and files it in the volume's tree as nodes with a name, a size
 * and one extent. runCheckForSig() comes first, since it fills the Sig fields that addHit() and
 * the methods below it read. addHit() then tries the hit as a missing graphic of the last RTFD
 * text and otherwise adds it as a file in a folder, and synchronises the snapshot. The two paths
 * share the volume's rtfdArray: a text with graphics puts its wrapper entry at the end, and each
 * graphic recognised later is taken off the list.
 */
#include "CatalogueHits.h"

#include "CatalogueCodeTable.h"
#include "CatalogueValidation.h"
#include "NewDirStore.h"
#include "PictureSizes.h"
#include "RtfWrapperFolder.h"
#include "ScanTreeNodes.h"
#include "Sig.h"
#include "SnapshotPair.h"
#include "Utf16.h"
#include "Volume.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr uint32_t kMp3 = 16;
// Counted from the start of the RTF text; on 512-byte sectors it comes to 195,312 whole sectors.
constexpr uint64_t kLookOutBytes = 100000000;
// A candidate is read into memory whole before its picture size is known, so this bounds that
// buffer; a size equal to it is already refused.
constexpr uint64_t kLargestGraphic = 20000000;
constexpr uint32_t kFillSectors = 8;

std::string numbered(uint32_t m, std::string_view extension)
{
    return "File" + std::to_string(m) + "." + std::string(extension);
}

DictRef entryAt(const Volume& v, size_t i)
{
    return v.rtfdArray ? v.rtfdArray->objectAtIndex(i).dict() : nullptr;
}

} // namespace

CatalogueHits::CatalogueHits(Volume& volume, CatalogueValidation& validation, SnapshotPair& fileDesc,
    PictureProbe probe)
    : v_(volume), validation_(validation), fileDesc_(fileDesc), probe_(probe ? std::move(probe) : PictureProbe(
                                                                                    PictureSizes::of))
{
    // Other methods dereference rtfdArray without a test and rely on this. An array that is
    // already there is kept with its entries.
    if (!v_.rtfdArray)
        v_.rtfdArray = Array::make();
}

bool CatalogueHits::runCheckForSig(Sig& sig, uint16_t wHeaderForMP3, bool& bMP3SkippedOnce, uint64_t atBlock)
{
    // An extension set by a find stays on the Sig, so one left at "indb" has to be put back before
    // the next check.
    if (sig.extension() == "indb")
        sig.setExtension("indd");
    if (sig.typeOfFile() == kMp3) {
        // Values from 0xFFE0 up have the eleven set bits of an MPEG frame sync: 0xFFFB passes,
        // while 0xFFD8, the start of a JPEG, is refused. 0x4944 and 0x5249 are "ID" and "RI" with
        // the first byte in the high half.
        if (wHeaderForMP3 < 0xFFE0 && wHeaderForMP3 != 0x4944 && wHeaderForMP3 != 0x5249)
            return false;
        // Set before the validator runs, so it also stands when the validator then refuses the
        // hit.
        bMP3SkippedOnce = true;
    }
    return CatalogueCodeTable::check(validation_, atBlock, sig) == CatalogueCodeTable::Answer::Yes;
}

uint64_t CatalogueHits::sizeOf(const Sig& sig, uint64_t atBlock) const
{
    const uint64_t bytesPerSector = validation_.bytesPerSector();
    const uint64_t areaSectors = validation_.area().sectors;
    // The test by division keeps the product from wrapping; an area too large for 64 bits counts
    // as UINT64_MAX bytes.
    const uint64_t areaBytes = areaSectors <= UINT64_MAX / bytesPerSector ? areaSectors * bytesPerSector : UINT64_MAX;
    uint64_t size = sig.foundSize();
    // A size equal to the whole area is treated like no size. With 1,000 sectors of 512 bytes, a
    // foundSize of 512,000 is replaced by the maximum and 511,999 is kept.
    if (size == 0 || size >= areaBytes)
        size = CatalogueValidation::maximumSize(sig);
    // addFile() stores the extent's length in 32 bits, hence the cap on sectors. If 10 sectors of
    // 512 bytes are left from the hit, the result is at most 5,120 bytes.
    const uint64_t sectors = std::min<uint64_t>(validation_.area().sectorsFrom(atBlock), UINT32_MAX);
    return std::min(size, sectors * bytesPerSector);
}

// Builds the node, links it under its parent and updates the volume's counters, but does not touch
// the snapshot: each caller appends the node once it has finished setting it up.
NewDir* CatalogueHits::makeNode(NewDir* parent, std::string_view name, bool folder, uint64_t size)
{
    auto* node = new NewDir{};
    node->fileID = v_.maxFileID++;
    node->parentID = parent->fileID;
    node->pndirPointer = parent;
    node->deleted = 1;
    node->sectorsPerBlock = 1;
    node->blocksStartsAtSector = 0;
    NewDirStore::setFileName(name, node);
    // A child of the root gets its path from the root's own name; deeper nodes get it from their
    // parent's position in the tree.
    NewDirStore::setPathName(parent == v_.dirRoot ? u"/" + std::u16string(NewDirStore::fileNameView(parent))
                                                  : ScanTreeNodes::pathBelow(parent),
        node);
    if (folder) {
        node->fileType = kNewDirFolder;
        ++v_.folderCount;
        ++v_.entryCount;
    } else {
        node->fileType = kNewDirFile;
        node->fileCount = 1;
        node->fileSize = size;
        v_.dataSize += size;
    }
    // Linking and totals come last, when the node already carries its type, file count and size.
    NewDirStore::addChild(node, parent);
    ScanTreeNodes::addToTotalsFrom(parent, node);
    return node;
}

// The comparison is exact, including case, and is made in UTF-16 because node names are held that
// way. A file with the wanted name is passed over, so a folder can still be made beside it.
NewDir* CatalogueHits::childNamed(NewDir* folder, std::string_view name) const
{
    const std::u16string wanted = Utf16::fromUtf8(name);
    for (NewDir* child : NewDirStore::children(folder))
        if (child->fileType == kNewDirFolder && NewDirStore::fileNameView(child) == wanted)
            return child;
    return nullptr;
}

// Walks down from the root, reusing folders that exist and making the rest. Parents are made and
// appended before their children. An empty path gives the root itself.
NewDir* CatalogueHits::folderOfPath(const std::string& path, SnapshotPair& fileDesc)
{
    NewDir* folder = v_.dirRoot;
    size_t from = 0;
    // For "a/b" the start moves from 0 to 2 to 4, and 4 is past the size 3, which ends the loop.
    // The last component has no slash after it, so its end is clamped to the size.
    while (from <= path.size()) {
        size_t to = std::min(path.find('/', from), path.size());
        std::string_view component = std::string_view(path).substr(from, to - from);
        from = to + 1;
        // A folder with no name cannot be saved.
        if (component.empty())
            continue;
        NewDir* next = childNamed(folder, component);
        if (!next) {
            next = makeNode(folder, component, true, 0);
            fileDesc.append(v_, next);
        }
        folder = next;
    }
    return folder;
}

void CatalogueHits::addFile(NewDir* parent, std::string_view name, uint64_t atBlock, const Sig& sig,
    SnapshotPair& fileDesc)
{
    const uint64_t size = sizeOf(sig, atBlock);
    NewDir* file = makeNode(parent, name, false, size);
    const uint64_t bytesPerSector = validation_.bytesPerSector();
    // Rounds up so that a partly used last sector belongs to the extent: 1,000 bytes on 512-byte
    // sectors take 2. The extent is added before the append, so the snapshot receives a complete
    // node.
    NewDirStore::addDataExtStartBlock(atBlock, uint32_t((size + bytesPerSector - 1) / bytesPerSector), file);
    fileDesc.append(v_, file);
    if (!v_.dirFirstSigFound)
        v_.dirFirstSigFound = parent;
}

void CatalogueHits::addFileToListAtBlock(uint64_t atBlock, Sig& sig, SnapshotPair& fileDesc)
{
    // The table's Kept rule leaves skipSize alone for RTF, so here it is still the number of
    // graphics and not a jump distance.
    const bool rtfd = sig.extension() == "rtf" && sig.skipSize() != 0;
    NewDir* folder = nullptr;
    if (!v_.foundParentPath.empty()) {
        folder = folderOfPath(v_.foundParentPath, fileDesc);
    } else {
        const std::string name = sig.extension() + " files";
        folder = childNamed(v_.dirRoot, name);
        if (!folder) {
            folder = makeNode(v_.dirRoot, name, true, 0);
            NewDirStore::setExtension(sig.extension(), folder);
            fileDesc.append(v_, folder);
        }
    }
    // Numbers follow the count of children of every kind: an empty folder starts with File1, one
    // with seven children goes on with File8.
    const uint32_t m = folder->childrenArrayCount + 1;
    if (!rtfd) {
        addFile(folder, v_.foundName.empty() ? numbered(m, sig.extension()) : v_.foundName + "." + sig.extension(),
            atBlock, sig, fileDesc);
        return;
    }
    NewDir* wrapper = makeNode(folder, numbered(m, "rtfd"), true, 0);
    fileDesc.append(v_, wrapper);
    addFile(wrapper, "TXT.rtf", atBlock, sig, fileDesc);
    // The wrapper entry must be the last in the array: lastWrapperFolder() looks nowhere else, and
    // addHit() measures the distance of later hits from the block stored here.
    v_.rtfdArray->addObject(Dict::make({{kWrapperBlock, Value::unsignedInteger(atBlock)},
        {kWrapperFolder, Value(std::make_shared<RtfWrapperFolder>(wrapper))}}));
}

NewDir* CatalogueHits::lastWrapperFolder() const
{
    DictRef last = entryAt(v_, v_.rtfdArray->count() - 1);
    auto wrapper = last ? last->objectForKey(kWrapperFolder).objectAs<RtfWrapperFolder>() : nullptr;
    return wrapper ? wrapper->newDir() : nullptr;
}

void CatalogueHits::addRtfGraphicToListAtBlock(uint64_t atBlock, Sig& sig, const std::string& fileName,
    SnapshotPair& fileDesc)
{
    NewDir* wrapper = lastWrapperFolder();
    if (!wrapper) {
        addFileToListAtBlock(atBlock, sig, fileDesc);
        return;
    }
    wrapper->deleted = 1;
    addFile(wrapper, fileName, atBlock, sig, fileDesc);
}

// Takes a hit as a listed graphic when both the extension and the picture's width and height
// agree. The first entry that fits wins. A false return leaves the hit unfiled, and addHit() then
// adds it as an ordinary file.
bool CatalogueHits::addAsGraphic(uint64_t atBlock, Sig& sig)
{
    Array& entries = *v_.rtfdArray;
    // Two entries are the least that can work: one graphic and the wrapper entry behind it.
    if (!isSupportedRTFGraphic(sig.extension()) || entries.count() < 2 || !lastWrapperFolder())
        return false;
    if (sig.foundSize() == 0 || sig.foundSize() >= kLargestGraphic)
        return false;
    std::vector<uint8_t> data;
    // Stops one short of the end, because the last entry is the wrapper and not a graphic.
    for (size_t i = 0; i + 1 < entries.count(); ++i) {
        DictRef entry = entryAt(v_, i);
        if (!entry)
            continue;
        const std::string name = entry->stringForKey(kGraphicFileName);
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        // Brings the listed name to the spelling a Sig uses: "photo.JPEG" becomes "jpg" and can
        // match a Sig whose extension is "jpg".
        std::optional<std::string> extension = standardSigExtensionForExtension(std::string_view(name).substr(dot + 1));
        if (!extension || *extension != sig.extension())
            continue;
        // The same bytes serve every entry of this hit.
        if (data.empty())
            fillDataFromBlock(atBlock, sig.foundSize(), data);
        // Still empty after the read means that the first read failed or a stop was requested, so
        // trying further entries would gain nothing.
        if (data.empty())
            return false;
        std::optional<PictureSize> size = probe_(sig.extension(), data);
        if (!size || size->width == 0 || size->width != entry->int64ForKey(kGraphicWidth)
            || size->height != entry->int64ForKey(kGraphicHeight))
            continue;
        addRtfGraphicToListAtBlock(atBlock, sig, name, fileDesc_);
        fileDesc_.synchronise();
        // Without this, a second picture of the same size would get the same name; with two equal
        // entries, the first hit takes one and the next hit the other. The method returns at once,
        // so the shifted indexes do no harm.
        entries.removeObjectAtIndex(i);
        return true;
    }
    return false;
}

void CatalogueHits::addHit(uint64_t atBlock, Sig& sig, bool groupsOwnSig)
{
    if (groupsOwnSig && v_.lookForRtfAttachments && !v_.rtfdArray->empty()) {
        DictRef last = entryAt(v_, v_.rtfdArray->count() - 1);
        if (last && last->contains(kWrapperBlock)) {
            const uint64_t text = last->uint64ForKey(kWrapperBlock);
            // A hit before the text counts as distance 0, which avoids an unsigned wrap and never
            // ends the search.
            const uint64_t past = atBlock > text ? atBlock - text : 0;
            if (past > kLookOutBytes / validation_.bytesPerSector()) {
                // Both go together: with the flag off and the wrapper entry gone, later hits are
                // filed as ordinary files.
                v_.lookForRtfAttachments = false;
                v_.rtfdArray->removeAllObjects();
            }
        }
        if (v_.lookForRtfAttachments && addAsGraphic(atBlock, sig))
            return;
    }
    addFileToListAtBlock(atBlock, sig, fileDesc_);
    fileDesc_.synchronise();
}

std::optional<std::string> CatalogueHits::standardSigExtensionForExtension(std::string_view extension)
{
    if (extension.size() <= 3) {
        std::string lower(extension);
        // std::tolower is undefined for negative values, so the character passes through unsigned
        // char first.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return lower;
    }
    // The last letter alone decides, in either case: "jpeg" gives "jpg" and "TIFF" gives "tif".
    if (extension.size() == 4) {
        if (extension[3] == 'F' || extension[3] == 'f')
            return "tif";
        if (extension[3] == 'G' || extension[3] == 'g')
            return "jpg";
    }
    return std::nullopt;
}

bool CatalogueHits::isSupportedRTFGraphic(std::string_view extension)
{
    static constexpr std::array<std::string_view, 21> kSupported = {"bmp", "Bmp", "BMP", "jpg", "JPG", "Jpg", "jpeg",
        "JPEG", "Jpeg", "png", "PNG", "Png", "tif", "TIF", "Tif", "tiff", "TIFF", "Tiff", "gif", "GIF", "Gif"};
    return std::find(kSupported.begin(), kSupported.end(), extension) != kSupported.end();
}

void CatalogueHits::fillDataFromBlock(uint64_t atBlock, uint64_t size, std::vector<uint8_t>& data) const
{
    const uint64_t chunk = uint64_t(kFillSectors) * validation_.bytesPerSector();
    // With a chunk of 0 the loop below would never advance.
    if (chunk == 0)
        return;
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    for (uint64_t j = 0; j * chunk < size; ++j) {
        if (validation_.stopRequested())
            return;
        // Clears the previous chunk, so bytes that a read does not fill cannot carry over from it.
        std::fill(buffer.begin(), buffer.end(), uint8_t(0));
        if (!v_.readSector(v_.HPlusVolStart + atBlock + j * kFillSectors, int(kFillSectors), buffer))
            return;
        // The last chunk is cut to size: 10,000 bytes at 4,096 a read take 4,096 twice and then
        // 1,808.
        const uint64_t take = std::min(chunk, size - j * chunk);
        data.insert(data.end(), buffer.begin(), buffer.begin() + long(take));
    }
}
