/*
 * Reshapes a folder tree in place: recounts its folders, drops non-media files and empty or hidden
 * folders, collects deleted children, names unnamed nodes and picks unique names for repeats. The
 * passes run on walkTree, with one callback for entering a folder and one for leaving it; the
 * recount and the removals use the leaving step to carry numbers from a folder to its parent.
 * removeZeroSizeFolders and fixNilFileNames steer by childrenCount, so the totals that
 * rearrangeTreeFromDir computes have to be current when they run.
 */
#include "TreePostProcessing.h"

#include "NewDirStore.h"
#include "NodeLists.h"
#include "SiblingNames.h"
#include "TreeWalk.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace {

// What a removal pass took out below a folder, to be taken off every folder above.
struct Removed {
    uint32_t files = 0;
    uint32_t entries = 0;
    uint64_t size = 0;

    Removed& operator+=(const Removed& other)
    {
        files += other.files;
        entries += other.entries;
        size += other.size;
        return *this;
    }
};

// The subtraction is unsigned: the totals must already include what is removed, or they wrap
// around to huge values.
void lowerTotals(NewDir* dir, const Removed& removed)
{
    dir->fileCount -= removed.files;
    dir->childrenCount -= removed.entries;
    dir->fileSize -= removed.size;
}

// Runs a removal pass: remove(F) takes children out of F and says what went. F's own
// totals are lowered at once and every folder above F's once F's subtree is done, which
// leaves each count as lowering the whole chain on every removal would.
template <class Remove, class Descend>
void removalPass(NewDir* start, Remove&& remove, Descend&& descend)
{
    // Holds one entry for each folder from start down to the current one. With start A and the
    // path A/B/C, a 10-byte file removed from C lowers C at once, B when C is left, A when B is
    // left, and the folders above A when A is left.
    std::vector<Removed> pending;
    walkTree(
        start,
        [&](NewDir* dir) {
            auto [removed, lookAtChildren] = remove(dir);
            lowerTotals(dir, removed);
            pending.push_back(removed);
            return lookAtChildren;
        },
        descend,
        [&](NewDir*, NewDir* parent) {
            Removed below = pending.back();
            pending.pop_back();
            if (parent) {
                lowerTotals(parent, below);
                pending.back() += below;
            } else {
                for (NewDir* above = start->pndirPointer; above; above = above->pndirPointer)
                    lowerTotals(above, below);
            }
        });
}

// Walks F's children, removing those that match; the same position is looked at again
// after a removal, the count read afresh each round.
template <class Match>
Removed removeMatchingChildren(NewDir* dir, Match&& match)
{
    Removed removed;
    NewDirP* prev = nullptr;
    NewDirP* element = dir->childrenList;
    uint32_t index = 0;
    while (index < dir->childrenArrayCount && element) {
        NewDir* child = element->dir;
        NewDirP* next = element->next;
        // match adds the child's numbers to removed before the child is taken out, while they can
        // still be read. With children A, B, C and B matching at index 1, prev stays at A, element
        // moves to C and index stays 1.
        if (child && match(child, removed)) {
            NewDirStore::removeChildElement(dir, prev, index);
            element = next;
        } else {
            prev = element;
            element = next;
            ++index;
        }
    }
    return removed;
}

// Runs each(child, folder) on the children of the start folder and of every folder below
// it that descend() admits, folder by folder as the recursive pass reads.
template <class Each, class Descend>
void forEachChildBelow(NewDir* start, Each&& each, Descend&& descend)
{
    walkTree(
        start,
        [&](NewDir* folder) {
            for (NewDir* child : NewDirStore::children(folder))
                if (child)
                    each(child, folder);
            return true;
        },
        descend, [](NewDir*, NewDir*) {});
}

std::u16string_view lastPathComponent(std::u16string_view name)
{
    // Trailing slashes are ignored: "a/b.jpg/" gives "b.jpg". A name of slashes alone gives "/",
    // and an empty one stays empty.
    size_t end = name.find_last_not_of(u'/');
    if (end == std::u16string_view::npos)
        return name.substr(0, std::min<size_t>(name.size(), 1));
    name = name.substr(0, end + 1);
    size_t slash = name.rfind(u'/');
    return slash == std::u16string_view::npos ? name : name.substr(slash + 1);
}

bool keepsAsMedia(const NewDir* file)
{
    std::u16string_view component = lastPathComponent(NewDirStore::fileNameView(file));
    size_t dot = component.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    // "clip." has an empty extension and is not media, while a file named just ".jpg" is.
    std::u16string_view extension = component.substr(dot + 1);
    return extension.size() >= 2 && extension.size() <= 4 && TreePostProcessing::isMediaFile(extension);
}

bool isHiddenFolder(const NewDir* folder)
{
    std::u16string_view name = NewDirStore::fileNameView(folder);
    // Only the first eight units are compared, so a folder such as ".Trashes2" does not count as
    // hidden either.
    return !name.empty() && name.front() == u'.' && name.substr(0, 8) != u".Trashes";
}

bool equalsIgnoringAsciiCase(std::u16string_view units, std::string_view ascii)
{
    if (units.size() != ascii.size())
        return false;
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        // Both sides are lowered because the table itself holds an upper-case entry. Units other
        // than A to Z must match exactly.
        if (u >= u'A' && u <= u'Z')
            u = static_cast<char16_t>(u - u'A' + u'a');
        char a = ascii[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (u != static_cast<unsigned char>(a))
            return false;
    }
    return true;
}

constexpr std::string_view kMediaExtensions[] = {
    "ra", "rm",
    "MTS", "bmp", "jpg", "gif", "png", "tif", "psd", "amr", "aif", "3g2", "3gp", "m4v", "m4a", "m4b", "mid", "mov",
    "mp3", "mp4", "mpg", "wav", "arw", "sr2", "kdc", "k25", "dcr", "pef", "dng", "cr2", "nef", "orf", "raw", "3fr",
    "crw", "raf", "mrw", "x3f", "avi",
    "indd", "indt", "indb", "jpeg", "tiff", "aiff", "mpeg",
};

} // namespace

bool TreePostProcessing::isMediaFile(std::u16string_view extension)
{
    return std::any_of(std::begin(kMediaExtensions), std::end(kMediaExtensions),
        [&](std::string_view entry) { return equalsIgnoringAsciiCase(extension, entry); });
}

// Only files go; a folder left without files stays, with its fileSize down to 0. That is what
// removeZeroSizeFolders looks for, so running it afterwards clears such folders.
void TreePostProcessing::removeNonMediaFilesAndFolders(NewDir* dir)
{
    removalPass(
        dir,
        [](NewDir* folder) {
            Removed removed = removeMatchingChildren(folder, [](NewDir* child, Removed& r) {
                if (child->fileType != kNewDirFile || keepsAsMedia(child))
                    return false;
                r.files += 1;
                r.entries += 1;
                r.size += child->fileSize;
                return true;
            });
            return std::pair{removed, true};
        },
        [](NewDir* child) { return child->childrenArrayCount != 0; });
}

void TreePostProcessing::removeZeroSizeFolders(NewDir* dir)
{
    removalPass(
        dir,
        [](NewDir* folder) {
            if (folder->childrenCount == 0)
                return std::pair{Removed{}, false};
            Removed removed = removeMatchingChildren(folder, [](NewDir* child, Removed& r) {
                if (child->fileType != kNewDirFolder || (child->fileSize != 0 && !isHiddenFolder(child)))
                    return false;
                r.files += child->fileCount;
                // The folder counts as one entry besides those below it. One holding two empty
                // files and an empty subfolder has fileCount 2 and childrenCount 3, so 2 files and
                // 4 entries go in a single removal.
                r.entries += child->childrenCount + 1;
                return true;
            });
            return std::pair{removed, true};
        },
        [](NewDir* child) { return child->childrenCount != 0; });
}

void TreePostProcessing::rearrangeTreeFromDir(NewDir* dir)
{
    // Whether a deleted file lies below each folder on the way down.
    std::vector<bool> deletedBelow;
    walkTree(
        dir,
        [&](NewDir* folder) {
            folder->fileSize = 0;
            folder->fileCount = 0;
            folder->childrenCount = 0;
            // a folder carries no extents
            nodeLists::freeExtents(folder->dataExtList);
            folder->dataExtList = nullptr;
            folder->dataExtCount = 0;
            bool deleted = false;
            for (NewDir* child : NewDirStore::children(folder)) {
                if (!child)
                    continue;
                child->pndirPointer = folder;
                // A subfolder adds only itself here, because its own totals are stale until it has
                // been walked; they are added when it is left.
                if (child->fileType == kNewDirFolder) {
                    folder->childrenCount += 1;
                } else if (child->fileType == kNewDirFile) {
                    child->fileCount = 1;
                    child->childrenCount = 0;
                    deleted = deleted || child->deleted == 1;
                    folder->fileSize += child->fileSize;
                    folder->fileCount += 1;
                    folder->childrenCount += 1;
                }
            }
            if (deleted)
                folder->deleted = 1;
            deletedBelow.push_back(deleted);
            return true;
        },
        [](NewDir* child) { return child->fileType == kNewDirFolder; },
        [&](NewDir* folder, NewDir* parent) {
            // Kept apart from folder->deleted, which can be 1 because the folder itself was
            // deleted; only a deleted file marks the folders above.
            bool deleted = deletedBelow.back();
            deletedBelow.pop_back();
            // Say A holds a 10-byte file and folder B, and B holds a deleted 5-byte file. A has 10
            // bytes, 1 file and 2 entries after its entering step; leaving B makes that 15, 2 and
            // 3 and marks A deleted.
            auto addTo = [&](NewDir* above) {
                above->fileSize += folder->fileSize;
                above->fileCount += folder->fileCount;
                above->childrenCount += folder->childrenCount;
                if (deleted)
                    above->deleted = 1;
            };
            if (parent) {
                addTo(parent);
                if (deleted)
                    deletedBelow.back() = true;
            } else {
                // The folders above dir are added to, not cleared first, so their totals must not
                // yet include this subtree.
                for (NewDir* above = folder->pndirPointer; above; above = above->pndirPointer)
                    addTo(above);
            }
        });
}

// Belongs after rearrangeTreeFromDir, which marks folders that have a deleted file below them;
// those folders then enter their parent's deleted list too.
void TreePostProcessing::rearrangeDeletedTree(NewDir* dir)
{
    forEachChildBelow(
        dir,
        [](NewDir* child, NewDir* folder) {
            if (child->deleted == 1)
                NewDirStore::addChildDeletedArray(child, folder);
        },
        [](NewDir* child) { return child->fileType == kNewDirFolder; });
}

// dir itself is not renamed, and several unnamed children of one folder all get the same name.
void TreePostProcessing::fixNilFileNames(NewDir* dir)
{
    forEachChildBelow(
        dir,
        [](NewDir* child, NewDir*) {
            if (child->fileNameLength == 0)
                NewDirStore::setFileName(std::u16string_view(u"Untitled"), child);
        },
        [](NewDir* child) { return child->childrenCount != 0; });
}

std::u16string TreePostProcessing::suggestedRepeatFileName(std::u16string_view name, NewDir* parent)
{
    if (name.empty())
        return {};
    size_t at = SiblingNames::underscoresAt(name);
    std::u16string_view head = name.substr(0, at);
    std::u16string_view tail = name.substr(at);

    // One pass: the first child bearing the name, and which underscore counts are taken.
    NewDir* first = nullptr;
    std::set<size_t> taken;
    for (NewDir* child : NewDirStore::children(parent)) {
        if (!child)
            continue;
        std::u16string_view sibling = NewDirStore::fileNameView(child);
        // The length test comes first so that head and tail cannot overlap and substr stays in
        // range. For "a.txt" the head is "a" and the tail ".txt"; sibling "a__.txt" leaves the
        // middle "__" and takes count 2, while "a_b.txt" leaves "_b" and takes none.
        if (sibling.size() < name.size() || sibling.substr(0, head.size()) != head
            || sibling.substr(sibling.size() - tail.size()) != tail)
            continue;
        std::u16string_view middle = sibling.substr(head.size(), sibling.size() - name.size());
        if (middle.empty()) {
            if (!first)
                first = child;
        } else if (middle.find_first_not_of(u'_') == std::u16string_view::npos) {
            taken.insert(middle.size());
        }
    }
    if (!first)
        return std::u16string(name);

    // With repeatCount 0 and counts 1 and 2 taken, the result has 3 underscores and repeatCount
    // becomes 3, so the next call starts at 4.
    size_t underscores = size_t(first->repeatCount) + 1;
    while (taken.count(underscores))
        ++underscores;
    SiblingNames::noteRepeat(first, underscores);
    return SiblingNames::withUnderscores(name, underscores);
}
