#pragma once

#include "OutlineCellSig.h"
#include "SigCatalogueEditor.h"
#include "SigCatalogueStore.h"
#include "SigOutlineModel.h"
#include "SigOutlineOwner.h"

#include <QPointer>

#include <functional>
#include <string>

class MainWindow;

// The signature screen's catalogue: the editor over the catalogue files in the program's
// resources folder, shown in the screen's outline (outlineViewSig) and edited through its
// marks, its size column, its buttons and the add-file-type sheet (newSigWindow). It applies
// what the editor returns to those controls and resets the outline around every change of
// its rows; the rows expanded before stay expanded. Main thread only.
class SigCatalogueScreen : public SigOutlineOwner {
public:
    // beep sounds when a catalogue file cannot be written.
    SigCatalogueScreen(const std::string& resourcesFolder, SigCatalogueStore::Opener open, std::function<void()> beep);
    // Takes the model and the cell off the outline, when it is still there.
    ~SigCatalogueScreen() override;
    SigCatalogueScreen(const SigCatalogueScreen&) = delete;
    SigCatalogueScreen& operator=(const SigCatalogueScreen&) = delete;

    // Shows the catalogue in the window's outline and works on the window's controls from
    // now on; null leaves the window that was set.
    void setWindow(MainWindow* window);

    SigCatalogueEditor& editor() { return editor_; }
    SigOutlineModel& outlineModel() { return model_; }

    // The goal's catalogue loaded, with the loader's button states, the counts and the
    // outline. Next is enabled only while a type is marked.
    void loadSigData(int scanMode);
    // "Load File Types".
    void reloadSigData(int scanMode);
    // The count labels and the gauge; the find's status line emptied.
    void countSig();
    // "Mark All" and "Unmark All".
    void selectAllSig();
    void deselectAllSig();
    // Entering the screen: the load counter from 0, the goal's catalogue, nothing marked.
    void setUpForScreen(int scanMode);
    // Empties the catalogue; the outline shows its placeholder.
    void dropLoadedCatalogue();

    // The add-file-type sheet: opened over the window with the categories to pick from and
    // empty fields; its OK gives the message of the first failed check (the sheet stays
    // open) or, once the type is added and written, closes it and gives an empty text.
    void addNewSig();
    std::string addNewSigOKClicked();
    void addNewSigCancelled();
    // Removes the selected row when the remove rule allows it.
    void removeFileType();
    // The remove button follows the selected row.
    void outlineViewSelectionDidChange();
    // The node of the outline's selected row; null with none.
    SigNode* selectedNode() const;
    // A find's match: its category unfolded, its row selected alone and scrolled into view.
    void revealNode(SigNode& node);

    void sigOutlineMarkClicked(SigNode& node, bool value) override;
    void sigOutlineSizeEdited(SigNode& node, uint32_t megabytes) override;

private:
    void reloadOutline(const std::function<void()>& change);
    void applyButtons(const SigCatalogueEditor::Buttons& buttons);
    void applyMarking(const SigCatalogueEditor::Marking& marking);
    // Next wants enabled, and is while a type is marked.
    void setNextEnabled(bool wanted);
    void takeOff();

    QPointer<MainWindow> window_;
    SigCatalogueStore store_;
    SigCatalogueEditor editor_;
    SigOutlineModel model_;
    OutlineCellSig cell_;
};
