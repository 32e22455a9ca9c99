/*
 * Turns what the photo validators accept into file nodes and keeps the volume's counts. prepare
 * has to run before any unit is tested, since it builds the checker list and the table that leads
 * from a validator's parentKey to its folder. test hands each unit to testSector, then either
 * passes it on to the catalogue test or works out how far to jump. finish takes the run down
 * again, and the folders, flags and counters it all works on live in the shared Volume.
 */
#include "PhotoMethodCheck.h"

#include "FileCheck.h"
#include "Format.h"
#include "NewDirStore.h"
#include "PhotoMethodSelection.h"
#include "PhotoResultNodes.h"
#include "PhotoTypeFolders.h"
#include "Sig.h"
#include "SignatureGroups.h"
#include "SnapshotPair.h"
#include "SystemLog.h"
#include "Utf16.h"
#include "ValidatorRegistry.h"
#include "Volume.h"
#include "X3fFileCheck.h"

#include <algorithm>

namespace {

// Null both for a class the registry does not know and for an entry without a maker; prepare logs
// either case.
std::unique_ptr<FileCheck> registryValidator(std::string_view className, const std::string& path, ScanContext& context)
{
    const ValidatorRegistry::Entry* entry = ValidatorRegistry::find(className);
    return entry && entry->make ? entry->make(path, context) : nullptr;
}

// A check of another class, as a caller's own Maker may supply, gives an empty kind.
std::string x3fValidatorKind(const FileCheck& check)
{
    const auto* x3f = dynamic_cast<const X3fFileCheck*>(&check);
    return x3f ? x3f->extensionOfFile() : std::string();
}

} // namespace

PhotoMethodCheck::PhotoMethodCheck(Volume& volume, CarvingArea area, SnapshotPair& snapshot, Maker maker, X3fKind kind)
    : v_(volume), area_(area), snapshot_(snapshot), maker_(maker ? std::move(maker) : Maker(registryValidator)),
      x3fKind_(kind ? std::move(kind) : X3fKind(x3fValidatorKind)), context_(volume.u32BytesInSectorForScanClasses)
{
}

PhotoMethodCheck::~PhotoMethodCheck()
{
    // Harmless after an explicit finish, which leaves nothing to free a second time.
    finish();
}

NewDir* PhotoMethodCheck::typeFolder(std::string_view name, std::string_view extension, NewDir* Volume::*field)
{
    NewDir* root = v_.dirRoot;
    const std::u16string wanted = Utf16::fromUtf8(name);
    if (v_.autoCrashRecovery) {
        for (NewDir* child : NewDirStore::children(root))
            if (NewDirStore::fileNameView(child) == wanted) {
                // A folder found again is not entered in made_, so finish keeps it even when it is
                // empty.
                NewDirStore::setExtension(extension, child);
                return child;
            }
    }
    auto* folder = new NewDir{};
    PhotoResultNodes::createSignatureSearchFolderNode(v_, folder, name,
        extension.empty() ? "" : "." + std::string(extension));
    made_.emplace_back(folder, field);
    return folder;
}

void PhotoMethodCheck::prepare()
{
    // Flags left from an earlier selection would bring in validators nobody chose now.
    v_.srfFileSelectionFlag = false;
    for (const auto& row : PhotoTypeFolders::rows())
        v_.*row.selectionFlag = false;
    std::vector<Sig*> others;
    for (Sig* sig : SignatureGroups::sigsOf(v_.sigArray, true)) {
        if (sig->typeOfFile() != 1) {
            others.push_back(sig);
            continue;
        }
        // Several signatures may lead to one row; the flag then adds its validator once. A type 1
        // signature for which no row is found selects nothing and does not join the others.
        if (const auto* row =
                PhotoTypeFolders::find(PhotoMethodSelection::validatorFor(sig->extension(), sig->software())))
            v_.*row->selectionFlag = true;
    }

    list_ = std::make_unique<CheckerList>(context_);
    folders_.clear();
    // finish works from this record, so the folders of an earlier run must have gone through it
    // before prepare is called again.
    made_.clear();
    bool previews = false;
    for (const auto& row : PhotoTypeFolders::rows()) {
        if (v_.*row.selectionFlag) {
            if (auto check = maker_(row.className, v_.cPath, context_))
                list_->add(row.className, std::move(check));
            else
                SystemLog::log(format("Signature search: no validator for %@ yet; its files are not searched for",
                    std::string(row.className)));
            // Made even when the validator is missing; a new folder then stays empty and finish
            // frees it.
            NewDir* folder = typeFolder(row.folderName, row.extension, row.folder);
            v_.*row.folder = folder;
            // Needs a registry entry for the class of each selected row, even one whose validator
            // is not built. Results are later matched to folders by this key.
            folders_[std::string(ValidatorRegistry::find(row.className)->parentKey)] = folder;
            previews = previews || row.reportsPreview;
        }
        // Tested at this row whether or not it is selected, which fixes the preview folder's place
        // among the others. Only previews reported by rows up to this one count.
        if (row.className == "CrwFileCheck" && previews)
            v_.dirRawJpg = typeFolder(PhotoTypeFolders::kRawJpgFolderName, "", &Volume::dirRawJpg);
    }

    v_.btreeSigArray = Array::make();
    SignatureGroups::add(others, *v_.btreeSigArray);
}

uint64_t PhotoMethodCheck::sizeWithinArea(uint64_t size, uint64_t sector) const
{
    const uint64_t bytesPerSector = v_.u32BytesInSector;
    const uint64_t end = area_.endSector();
    // A sector at or past the end gives 0 instead of wrapping. With the end at 1,000, sector 990
    // and 512-byte sectors leave 5,120 bytes, so a size of 8,000 is cut to that.
    const uint64_t sectors = std::min<uint64_t>(sector < end ? end - sector : 0, UINT32_MAX);
    return std::min(size, sectors * bytesPerSector);
}

RawSearchFrame::Step PhotoMethodCheck::test(const RawSearchFrame::Unit& unit)
{
    const Found found = testSector(unit.bytes, unit.sector);
    // The catalogue test's step then replaces this one, and a skip request without a size is
    // dropped.
    if (found.size == 0 && others_)
        return others_->test(unit);
    if (!found.skip)
        return {};
    const uint64_t bytesPerSector = v_.u32BytesInSector;
    const uint64_t sectors = (found.size + bytesPerSector - 1) / bytesPerSector;
    // Rounded up twice: 10,000 bytes fill 20 sectors of 512, and with 8 sectors to a unit the step
    // is 3. The minimum of 1 keeps the search moving when the size is 0.
    return {std::max<uint64_t>(1, (sectors + area_.sectorsPerUnit - 1) / area_.sectorsPerUnit)};
}

PhotoMethodCheck::Found PhotoMethodCheck::testSector(std::span<const uint8_t> bytes, uint64_t sector)
{
    // The caller must supply at least kFileHeaderBytes bytes; the span's own length is not looked
    // at.
    CheckerList::Outcome outcome = list_->test(FileHeader(bytes.data(), kFileHeaderBytes), sector);
    uint64_t size = 0;
    if (outcome.accepted) {
        size = sizeWithinArea(outcome.length, sector);
        v_.dataSize += size;
        ++v_.fileCount;
        ++v_.entryCount;
        auto at = folders_.find(outcome.parentKey);
        NewDir* folder = at == folders_.end() ? nullptr : at->second;
        if (folder && outcome.parentKey == "x3f") {
            std::string kind = x3fKind_(*outcome.accepted);
            // The kind comes with its dot and the folder's extension is set without it: ".tif"
            // becomes "tif". The folder has one extension, so the latest file decides it.
            if (kind.size() > 1)
                NewDirStore::setExtension(std::string_view(kind).substr(1), folder);
        }
        if (folder) {
            // Has to come before the node is added: the folder itself is counted once, together
            // with its first file.
            if (folder->childrenArrayCount == 0) {
                ++v_.folderCount;
                ++v_.entryCount;
            }
            // Nodes hold sectors relative to the volume's start: device sector 500 in a volume
            // starting at 63 becomes 437.
            PhotoResultNodes::addDetailsToNdir(v_, folder, size, sector - v_.HPlusVolStart, snapshot_);
            if (outcome.preview && v_.dirRawJpg)
                PhotoResultNodes::addDetailsOfRawJpgFile(v_, v_.dirRawJpg, outcome.preview->sector - v_.HPlusVolStart,
                    sizeWithinArea(outcome.preview->size, outcome.preview->sector), outcome.preview->extraBytes,
                    snapshot_);
            // Once for each file, after both its own node and its preview's are in place.
            snapshot_.synchronise();
        } else {
            SystemLog::log(format("Signature search: no folder for \"%@\" files", outcome.parentKey));
        }
    }
    return {size, outcome.skip};
}

void PhotoMethodCheck::finish()
{
    list_.reset();
    folders_.clear();
    for (auto [folder, field] : made_)
        if (folder->childrenArrayCount == 0) {
            // Cleared before the folder is freed, so that no field is left pointing at it; a field
            // that has since been given another folder is left alone.
            if (v_.*field == folder)
                v_.*field = nullptr;
            NewDirStore::freeNDir(folder);
        }
    made_.clear();
}
