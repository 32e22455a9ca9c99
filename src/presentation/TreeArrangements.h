#pragma once

#include "NewDir.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class NewDirViewHelper;

// The views of one recovered tree: the items of the data tree, the file-types tree with its
// items, and which roots have had their deleted-only arrangement. The data tree itself
// belongs to its Volume; the file nodes are shared by both trees, only the file-types folders
// belong to this object, and they go with it. One thread at a time, and never while the
// outline shows the tree: the controller takes the outline off it first.
//
// The four arrangements: the data tree or the file-types tree, each with all children or
// with only the deleted ones (each folder's two child lists swapped in place).
class TreeArrangements {
public:
    // The buttons' titles, which are the state of the view: each names where a click leads.
    static constexpr std::string_view kFileTypesView = "File Types View";
    static constexpr std::string_view kDataView = "Data  View";
    static constexpr std::string_view kShowDeleted = "Show Deleted";
    static constexpr std::string_view kShowAll = "Show  All";

    enum class Sender { FileTypesToggle, ShowDeleted };
    // Which root a click shows and in which arrangement.
    struct Arrangement {
        bool fileTypes = false;
        bool deletedOnly = false;
        bool operator==(const Arrangement&) const = default;
    };
    // prepareTree:'s table: the arrangement the clicked button's title (with the other
    // button's) asks for; none for any other combination.
    static std::optional<Arrangement> arrangementFor(Sender sender, std::string_view senderTitle,
        std::string_view otherTitle);
    // The title a button shows once its click has been carried out: the other of its pair.
    static std::string_view flippedTitle(std::string_view title);

    TreeArrangements();
    ~TreeArrangements();
    TreeArrangements(const TreeArrangements&) = delete;
    TreeArrangements& operator=(const TreeArrangements&) = delete;

    // The item of the data tree's root; it owns the items of the whole data tree.
    NewDirViewHelper* dirRootHelper() const { return dirRootHelper_.get(); }
    void setDirRootHelper(std::unique_ptr<NewDirViewHelper> item);
    NewDir* dirRootFileTypes() const { return dirRootFileTypes_; }
    // Markers of the roots whose deleted-only arrangement has been made.
    NewDir* dirRootDeleted() const { return dirRootDeleted_; }
    NewDir* dirRootFileTypesDeleted() const { return dirRootFileTypesDeleted_; }
    const std::vector<std::unique_ptr<NewDirViewHelper>>& arrayDirFileTypesHelper() const
    {
        return arrayDirFileTypesHelper_;
    }

    // prepareTree: arranges the tree as the click asks (building the file-types tree the
    // first time it is needed), recomputes the shown root's parents, totals and marks, and
    // gives the root to show; null, with nothing changed, for a combination that means
    // nothing. The data tree must have its items.
    NewDir* prepareTree(Sender sender, std::string_view senderTitle, std::string_view otherTitle, NewDir* dataRoot);

    // Builds the file-types tree from the data tree: its root, one folder per exact
    // extension text (in case-insensitive order), the files shared.
    void buildFileTypesTree(NewDir* dataRoot);
    // The extension folders of the files below a data folder, in walk order.
    void arrangeTreeForFileTypes(NewDir* dataFolder);
    // Hangs the extension folders under the file-types root in case-insensitive order.
    void rearrangeFileTypesTreeInAplhaNumOrder();

    // Sets the root's arrangement: its deleted children in the children place (flag YES) or
    // all of them, for it and for every folder below that it reaches. Returns the root.
    static NewDir* arrangeTreeForDeleted(NewDir* root, bool showDeletedOnly);
    // Brings the data tree back to its own state: all children, and every parent, total and
    // mark as they were before any arrangement. A file-types view shown afterwards needs its
    // parents again (prepareTree gives them).
    static void returnTree(NewDir* dataRoot);

    // Frees the file-types tree (its folders, never the shared files) and its items.
    void freeFileTypesTree();
    // freeTreeThread:'s freeing: the file-types tree, then the data tree brought back to all
    // children, freed with its items. The caller has taken the tree off its Volume.
    void freeTrees(NewDir* dataRoot);

private:
    NewDir* fileTypesFolderFor(const QString& extension);

    std::unique_ptr<NewDirViewHelper> dirRootHelper_;
    NewDir* dirRootFileTypes_ = nullptr;
    std::vector<NewDir*> fileTypesFolders_; // owned
    NewDir* dirRootDeleted_ = nullptr;
    NewDir* dirRootFileTypesDeleted_ = nullptr;
    std::vector<std::unique_ptr<NewDirViewHelper>> arrayDirFileTypesHelper_;
    // Scratch of a build: the folder of each extension text, and the texts in order of their
    // first file.
    QHash<QString, NewDir*> dictFileTypesExtensions_;
    std::vector<QString> arrayFileTypeExtension_;
};
