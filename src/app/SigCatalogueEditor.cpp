/*
 * Holds the signature catalogue of one scan goal as a tree of category nodes with file type nodes
 * below, and loads, marks, edits and saves it. loadSigData sets goal_ and sigRootArray_, on which
 * the other operations work, so it has to come first. Marking changes the nodes in memory, and
 * sigSelArray_ is a list derived from them by rebuildSigSelArray. Adding, removing and resizing go
 * on to writeBack, which archives the whole tree under the goal's file name.
 */
#include "SigCatalogueEditor.h"

#include "CheckControllerSig.h"
#include "Format.h"
#include "LogText.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "SigCatalogueStore.h"
#include "SigNode.h"
#include "SystemLog.h"

#include <algorithm>

namespace {

const char* const kDocuments = "Documents";
const char* const kImages = "Images";

} // namespace

SigCatalogueEditor::SigCatalogueEditor(SigCatalogueStore& store, std::function<void()> beep)
    : store_(store), beep_(std::move(beep)), emptySigNode_(std::make_shared<SigNode>())
{
    emptySigNode_->setFileTypeSigNode(SigNode::kCategoryNode);
    emptySigNode_->setCategory(kEmptyCatalogueText);
}

SigCatalogueEditor::~SigCatalogueEditor() = default;

SigCatalogueEditor::Buttons SigCatalogueEditor::loadSigData(int scanMode)
{
    sigRootArray_.clear();
    // An unknown scan mode leaves goal_ empty, and writeBack then refuses to write.
    goal_ = SigCatalogueGoal::forScanMode(scanMode);
    if (!goal_) {
        SystemLog::log(format("No signature catalogue belongs to scan mode %d", scanMode));
        return buttons();
    }
    // From a count of 2 the backup file is read instead of the main one, so a second reload can
    // recover from a main file that does not load.
    const std::string name = SigCatalogueGoal::fileName(*goal_, sigDataLoadCount_ >= 2);
    SigCatalogueStore::ReadResult file = store_.read(name);
    std::string error = file.error;
    if (file.ok()) {
        SigCatalogueArchive::ReadResult catalogue = SigCatalogueArchive::read(file.bytes);
        error = catalogue.error;
        sigRootArray_ = std::move(catalogue.catalogue);
    }
    if (!error.empty())
        SystemLog::log(format("The signature catalogue %@ is not loaded: %@", LogText::escaped(store_.path(name)),
            LogText::escaped(error)));
    return buttons();
}

SigCatalogueEditor::Buttons SigCatalogueEditor::reloadSigData(int scanMode)
{
    // Counted before loading, because loadSigData picks the file by this number: 1 tries the main
    // file again, 2 or more the backup.
    ++sigDataLoadCount_;
    Buttons loaded = loadSigData(scanMode);
    if (sigRootArray_.empty())
        emptySigNode_->setCategory(sigDataLoadCount_ == 1 ? kReloadedOnceText : kReloadedAgainText);
    return loaded;
}

SigCatalogueEditor::Buttons SigCatalogueEditor::buttons() const
{
    // A catalogue that was read but has no categories counts as not loaded. The last flag is the
    // opposite of the other five.
    const bool loaded = !sigRootArray_.empty();
    return {loaded, loaded, loaded, loaded, loaded, !loaded};
}

void SigCatalogueEditor::rebuildSigSelArray()
{
    sigSelArray_.clear();
    for (const auto& category : sigRootArray_) {
        for (const auto& type : category->children()) {
            if (type->selected())
                sigSelArray_.push_back(type);
        }
    }
}

SigCatalogueEditor::Counts SigCatalogueEditor::countSig() const
{
    Counts counts;
    for (const auto& category : sigRootArray_) {
        for (const auto& type : category->children())
            ++(type->selected() == 1 ? counts.marked : counts.unmarked);
    }
    counts.categories = static_cast<long>(sigRootArray_.size());
    counts.textFieldNumMarkedUnmarkedSig = format("Marked: %d, Unmarked: %d", counts.marked, counts.unmarked);
    counts.textFieldNumTotalSig = format("Total Signatures: %d", counts.marked + counts.unmarked);
    counts.textFieldNumTotalSigCategories = format("Total Categories: %ld", counts.categories);
    return counts;
}

// Runs the controller on the category rows only; the answer comes from flag and not from a count.
SigCatalogueEditor::Marking SigCatalogueEditor::markAll(bool flag)
{
    for (const auto& category : sigRootArray_)
        CheckControllerSig(category.get(), flag).run();
    return {flag, flag ? kAllMarkedText : kAllUnmarkedText};
}

SigCatalogueEditor::Marking SigCatalogueEditor::selectAllSig()
{
    return markAll(true);
}

SigCatalogueEditor::Marking SigCatalogueEditor::deselectAllSig()
{
    return markAll(false);
}

SigCatalogueEditor::Marking SigCatalogueEditor::setMark(SigNode& node, bool flag)
{
    CheckControllerSig(&node, flag).run();
    // True for a category row, which has no signature, and for a type that has no extension or is
    // "rtf".
    const bool rtfOrDocuments = !node.sig() || node.sig()->extension().empty() || node.sig()->extension() == "rtf";
    // Marking the Documents row or its rtf type marks Images as well, while marking a pdf type
    // there does not. Unmarking never carries over to Images.
    if (flag && node.category() == kDocuments && rtfOrDocuments) {
        for (const auto& category : sigRootArray_) {
            if (category->category() == kImages)
                CheckControllerSig(category.get(), true).run();
        }
    }
    // Must follow the marking, since the result below is read from the rebuilt list.
    rebuildSigSelArray();
    return {!sigSelArray_.empty(), {}};
}

// Gives 1 for marked, 0 for unmarked and -1 for partly marked. With three children, 3 marked give
// 1, 2 give -1 and 0 give 0. A node without children reports its own mark if it is a file type; an
// empty category is always 0.
int SigCatalogueEditor::markState(const SigNode& node)
{
    const auto count = static_cast<int32_t>(node.childrenCount());
    if (count > 0) {
        const auto marked = static_cast<int32_t>(node.childrenSelected());
        return marked >= count ? 1 : marked == 0 ? 0 : -1;
    }
    return node.fileTypeSigNode() == SigNode::kFileTypeNode ? node.selected() : 0;
}

uint64_t SigCatalogueEditor::maximumFileSize(const SigNode& node)
{
    if (!node.sig())
        return 0;
    // A user size of 0 means none was set, so storing 0 through setMaximumFileSize brings the
    // default back.
    return node.sig()->userSize() != 0 ? node.sig()->userSize() : node.sig()->defaultSize();
}

bool SigCatalogueEditor::setMaximumFileSize(SigNode& node, uint32_t megabytes)
{
    if (node.fileTypeSigNode() != SigNode::kFileTypeNode || !node.sig())
        return false;
    node.sig()->setUserSize(megabytes);
    // Only the main file is written. If that fails the new size still holds in memory, and false
    // is returned.
    return writeBack(false);
}

std::vector<std::string> SigCatalogueEditor::categoryNames() const
{
    std::vector<std::string> names;
    for (const auto& category : sigRootArray_)
        names.push_back(category->category());
    return names;
}

// Returns the form's message, with the catalogue untouched, when the check fails, and an empty
// text once the type is added. The outcome of the write is not part of the answer; writeBack
// signals a failure by the beep.
std::string SigCatalogueEditor::addNewSigOKClicked(const NewSigForm::Fields& fields)
{
    NewSigForm::Result checked = NewSigForm::check(fields, sigRootArray_);
    if (!checked.ok())
        return checked.message;

    Sig sig;
    sig.setCategory(fields.category);
    sig.setSoftware(fields.software);
    sig.setExtension(fields.extension);
    sig.setHeader(checked.entry.header);
    sig.setHeaderLength(checked.entry.headerLength);
    sig.setOffset(checked.entry.offset);
    // Keeps the new type removable, as removeButtonEnabled turns down preinstalled signatures.
    sig.setPreInstalled(false);
    sig.setTypeOfFile(0);
    sig.setUserSize(checked.entry.userSize);
    auto addTo = [&](const std::shared_ptr<SigNode>& category) {
        auto type = std::make_shared<SigNode>();
        type->setFileTypeSigNode(SigNode::kFileTypeNode);
        // The type carries its category's name because removeFileType finds the category by it and
        // setMark compares it.
        type->setCategory(fields.category);
        type->setParent(category);
        type->setSig(&sig);
        category->addChild(type);
    };

    bool added = false;
    // Goes through the whole list, so each category of this name receives a node of its own.
    for (const auto& category : sigRootArray_) {
        if (category->category() == fields.category) {
            addTo(category);
            added = true;
        }
    }
    if (!added) {
        auto category = std::make_shared<SigNode>();
        category->setFileTypeSigNode(SigNode::kCategoryNode);
        category->setCategory(fields.category);
        addTo(category);
        sigRootArray_.push_back(category);
    }
    // The backup is written too, so a later reload from it still has the new type.
    writeBack(true);
    return {};
}

// False for no selection, for a preinstalled signature and for a row with children. A category can
// therefore be removed only after its types are gone.
bool SigCatalogueEditor::removeButtonEnabled(const SigNode* selected)
{
    return selected && !(selected->sig() && selected->sig()->preInstalled()) && selected->children().empty();
}

bool SigCatalogueEditor::removeFileType(const SigNode* selected)
{
    if (!removeButtonEnabled(selected))
        return false;
    bool removed = false;
    if (selected->fileTypeSigNode() == SigNode::kFileTypeNode) {
        // Held, since taking the row out may free it.
        const std::shared_ptr<Sig> sig = selected->sig();
        if (!sig)
            return false;
        const std::string category = selected->category();
        for (const auto& c : sigRootArray_) {
            if (c->category() != category)
                continue;
            // A copy is edited and handed back through setChildren. The type is matched by the
            // identity of its Sig, so another type with the same extension is left alone.
            SigNodeArray children = c->children();
            auto it = std::find_if(children.begin(), children.end(), [&](const auto& t) { return t->sig() == sig; });
            if (it == children.end())
                continue;
            children.erase(it);
            c->setChildren(std::move(children));
            // A category stays marked only while a type below it is.
            if (c->childrenSelected() == 0)
                c->setSelected(0);
            removed = true;
        }
    } else if (selected->fileTypeSigNode() == SigNode::kCategoryNode) {
        // Only the row itself: another category of the same name may hold types.
        auto it = std::find_if(sigRootArray_.begin(), sigRootArray_.end(), [&](const auto& c) { return c.get() == selected; });
        if (it != sigRootArray_.end()) {
            sigRootArray_.erase(it);
            removed = true;
        }
    }
    if (!removed)
        return false;
    rebuildSigSelArray();
    writeBack(false);
    return true;
}

// True only when each requested file was written. A missing goal or an empty archive counts as
// failure, which keeps empty bytes from replacing a stored catalogue.
bool SigCatalogueEditor::writeBack(bool alsoBackup)
{
    bool written = false;
    if (goal_) {
        const std::vector<uint8_t> bytes = SigCatalogueArchive::archivedData(sigRootArray_);
        written = !bytes.empty() && store_.write(SigCatalogueGoal::fileName(*goal_, false), bytes);
        // written is tested last so that the backup is attempted even when the main file failed.
        if (alsoBackup)
            written = !bytes.empty() && store_.write(SigCatalogueGoal::fileName(*goal_, true), bytes) && written;
    }
    if (!written && beep_)
        beep_();
    return written;
}
