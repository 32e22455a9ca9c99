#pragma once

#include "NewSigForm.h"
#include "SigCatalogue.h"
#include "SigCatalogueGoal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SigCatalogueStore;
class SigNode;

// The controller's signature catalogue without its screen: the catalogue of the current
// goal as loaded from its file, the marks, the counts, the add-file-type form's logic and
// the writing back of edits. The screen asks it and applies the plain results it returns
// (button states, texts); it resets its outline after every change. Main thread only.
//
// A write that fails sounds the beep it was given; the change stays in memory only.
class SigCatalogueEditor {
public:
    static constexpr const char* kEmptyCatalogueText =
        "No file types shown here? Click on \"Load File Types\" button";
    static constexpr const char* kReloadedOnceText =
        "Still no file types showing here. Click on \"Load File Types\" button to reload backup.";
    static constexpr const char* kReloadedAgainText = "Still no file types showing here. Contact support.";
    static constexpr const char* kAllMarkedText = "All marked";
    static constexpr const char* kAllUnmarkedText = "All unmarked";

    // What the loader enables (true) or disables.
    struct Buttons {
        bool buttonSigSelectAll = false;
        bool buttonSigDeselectAll = false;
        bool buttonSigRemoveFileType = false;
        bool buttonSigAddFileType = false;
        bool buttonSigSelNext = false;
        bool buttonSigLoadFileTypes = false;
    };

    // countSig: the three count labels and the gauge's numbers (marked of total).
    struct Counts {
        int32_t marked = 0;
        int32_t unmarked = 0;
        long categories = 0;
        std::string textFieldNumMarkedUnmarkedSig;  // "Marked: %d, Unmarked: %d"
        std::string textFieldNumTotalSig;           // "Total Signatures: %d"
        std::string textFieldNumTotalSigCategories; // "Total Categories: %ld"
    };

    // After marking: whether the screen's Next (nextButtonSigTab) is enabled, and the
    // catalogue find's status line.
    struct Marking {
        bool nextButtonSigTab = false;
        std::string findFTStatusTextField;
    };

    SigCatalogueEditor(SigCatalogueStore& store, std::function<void()> beep);
    ~SigCatalogueEditor();
    SigCatalogueEditor(const SigCatalogueEditor&) = delete;
    SigCatalogueEditor& operator=(const SigCatalogueEditor&) = delete;

    // The catalogue's categories; empty when nothing could be loaded.
    const SigCatalogue& sigRootArray() const { return sigRootArray_; }
    // Drops the catalogue (Skip on the signature screen).
    void clearSigRootArray() { sigRootArray_.clear(); }
    // The marked file types in catalogue order, as last rebuilt.
    const SigNodeArray& sigSelArray() const { return sigSelArray_; }
    // The marked file types, categories in order and each category's types in order.
    void rebuildSigSelArray();
    // The one row shown while the catalogue is empty.
    const std::shared_ptr<SigNode>& emptySigNode() const { return emptySigNode_; }
    int32_t sigDataLoadCount() const { return sigDataLoadCount_; }
    // The screen's set-up starts it at 0.
    void setSigDataLoadCount(int32_t count) { sigDataLoadCount_ = count; }

    // Loads the goal's catalogue file, or its backup once sigDataLoadCount is 2 or more. A
    // missing, unreadable or damaged file (see SigCatalogueArchive::read) leaves the
    // catalogue empty and is logged. The screen then updates the counts and its outline.
    Buttons loadSigData(int scanMode);
    // "Load File Types": counts a reload and loads again; still empty, the placeholder row
    // tells the user what to do next.
    Buttons reloadSigData(int scanMode);

    Counts countSig() const;
    Marking selectAllSig();
    Marking deselectAllSig();
    // The "Mark" column set to flag. Marking "Documents" itself or its "rtf" also marks
    // "Images", where the graphics of RTFD texts are found. Rebuilds sigSelArray.
    Marking setMark(SigNode& node, bool flag);
    // 1 all marked, 0 none, -1 some, over the node's descendants when it has any; else the
    // node's own mark (a category without types: 0).
    static int markState(const SigNode& node);

    // The "Maximum File Size to recover" column: the user's size, else the default.
    static uint64_t maximumFileSize(const SigNode& node);
    // Sets the user's size of a file type and writes the catalogue file; false when node is
    // no file type or nothing could be written (then it beeps).
    bool setMaximumFileSize(SigNode& node, uint32_t megabytes);

    // The categories in catalogue order, for the form's combo box.
    std::vector<std::string> categoryNames() const;
    // The form's OK: the first failed check's message, or empty once the type is added
    // (unmarked, at the end of its category, or of a new category at the end) and the
    // catalogue file and then its backup are written.
    std::string addNewSigOKClicked(const NewSigForm::Fields& fields);

    // Only a row added by the user, or a category without types, may be removed.
    static bool removeButtonEnabled(const SigNode* selected);
    // Takes the selected row out of the catalogue and writes the catalogue file; false when
    // nothing is selected or the row may not be removed.
    bool removeFileType(const SigNode* selected);

private:
    Buttons buttons() const;
    Marking markAll(bool flag);
    // Writes the loaded catalogue over its goal's file (and its backup); beeps once when
    // any write fails.
    bool writeBack(bool alsoBackup);

    SigCatalogueStore& store_;
    std::function<void()> beep_;
    SigCatalogue sigRootArray_;
    SigNodeArray sigSelArray_;
    std::shared_ptr<SigNode> emptySigNode_;
    int32_t sigDataLoadCount_ = 0;
    // The goal of the catalogue in memory, which edits are written to.
    std::optional<SigCatalogueGoal::Goal> goal_;
};
