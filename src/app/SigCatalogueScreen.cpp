/*
 * Connects the catalogue editor to the controls of the signature screen. A change of rows runs
 * inside reloadOutline, which wraps it in a model reset and restores the expanded categories; a
 * change of marks goes through applyMarking, which repaints the marks without a reset. Button
 * states and counts from the editor are then copied to the widgets. Without a window the catalogue
 * can still be loaded and marked, but no widget is touched and the sheet methods do nothing.
 */
#include "SigCatalogueScreen.h"

#include "ColorGradientView.h"
#include "InterfaceCommands.h"
#include "MainWindow.h"
#include "SheetCommand.h"
#include "SigNode.h"
#include "SignaturesScreen.h"

#include <QHeaderView>

// Member order matters: editor_ is given store_ and model_ is given editor_, so each must be built
// before the one that uses it.
SigCatalogueScreen::SigCatalogueScreen(const std::string& resourcesFolder, SigCatalogueStore::Opener open,
    std::function<void()> beep)
    : store_(resourcesFolder, std::move(open)), editor_(store_, std::move(beep)), model_(editor_, this)
{
}

SigCatalogueScreen::~SigCatalogueScreen()
{
    // The outline belongs to the window and may outlive this object, whose model_ and cell_ it
    // would still point to.
    takeOff();
}

void SigCatalogueScreen::takeOff()
{
    if (!window_)
        return;
    OutlineViewSigBGColor& outline = *window_->signaturesScreen()->outlineViewSig;
    outline.setModel(nullptr);
    outline.setItemDelegateForColumn(SigOutlineModel::FileTypes, nullptr);
}

void SigCatalogueScreen::setWindow(MainWindow* window)
{
    takeOff();
    window_ = window;
    if (!window)
        return;
    OutlineViewSigBGColor& outline = *window->signaturesScreen()->outlineViewSig;
    outline.setModel(&model_);
    outline.setItemDelegateForColumn(SigOutlineModel::FileTypes, &cell_);
    QHeaderView& header = *outline.header();
    // With the last section stretching as well, the size column would not keep its 196 pixels;
    // only the file type column takes up spare width.
    header.setStretchLastSection(false);
    header.setSectionResizeMode(QHeaderView::Interactive);
    header.setSectionResizeMode(SigOutlineModel::FileTypes, QHeaderView::Stretch);
    header.resizeSection(SigOutlineModel::Mark, 44);
    header.resizeSection(SigOutlineModel::MaximumFileSize, 196);
}

void SigCatalogueScreen::reloadOutline(const std::function<void()>& change)
{
    // A reset collapses every row: the categories that were open and are still there open
    // again. Held, so a new category cannot take the place of a removed one.
    std::vector<std::shared_ptr<SigNode>> expanded;
    OutlineViewSigBGColor* outline = window_ ? window_->signaturesScreen()->outlineViewSig : nullptr;
    if (outline) {
        for (const auto& category : editor_.sigRootArray())
            if (outline->isExpanded(model_.indexOf(category.get())))
                expanded.push_back(category);
    }
    // The expansion is read before this call, since the reset invalidates the model's indexes, and
    // change must run inside it, because those indexes hold bare node pointers.
    model_.reloadData(change);
    if (outline) {
        // The placeholder's text is a message: it takes the whole row.
        outline->setFirstColumnSpanned(0, QModelIndex(), model_.showsPlaceholder());
        // A category that the change removed or replaced has no row any more and is passed over.
        for (const auto& category : expanded)
            if (QModelIndex row = model_.indexOf(category.get()); row.isValid())
                outline->expand(row);
    }
    // Qt clears the selection on a reset without emitting selectionChanged, so the remove button
    // is brought up to date by hand.
    outlineViewSelectionDidChange();
}

void SigCatalogueScreen::applyButtons(const SigCatalogueEditor::Buttons& buttons)
{
    if (!window_)
        return;
    SignaturesScreen& s = *window_->signaturesScreen();
    s.buttonSigSelectAll->setEnabled(buttons.buttonSigSelectAll);
    s.buttonSigDeselectAll->setEnabled(buttons.buttonSigDeselectAll);
    s.buttonSigRemoveFileType->setEnabled(buttons.buttonSigRemoveFileType);
    s.buttonSigAddFileType->setEnabled(buttons.buttonSigAddFileType);
    // "Load File Types" is there only while there is nothing else to do.
    s.buttonSigLoadFileTypes->setEnabled(buttons.buttonSigLoadFileTypes);
    s.buttonSigLoadFileTypes->setHidden(!buttons.buttonSigLoadFileTypes);
    setNextEnabled(buttons.buttonSigSelNext);
}

// The count is taken from the catalogue itself, so a request to enable with 0 marked types still
// gives a disabled button.
void SigCatalogueScreen::setNextEnabled(bool wanted)
{
    if (window_)
        window_->signaturesScreen()->buttonSigSelNext->setEnabled(wanted && editor_.countSig().marked > 0);
}

void SigCatalogueScreen::applyMarking(const SigCatalogueEditor::Marking& marking)
{
    model_.reloadMarks();
    setNextEnabled(marking.nextButtonSigTab);
    countSig();
    // Set last, because countSig has just emptied this label; an empty text leaves it so.
    if (window_ && !marking.findFTStatusTextField.empty())
        window_->signaturesScreen()->findFTStatusTextField->setText(
            QString::fromStdString(marking.findFTStatusTextField));
}

void SigCatalogueScreen::loadSigData(int scanMode)
{
    SigCatalogueEditor::Buttons buttons;
    reloadOutline([&] { buttons = editor_.loadSigData(scanMode); });
    applyButtons(buttons);
    countSig();
}

void SigCatalogueScreen::reloadSigData(int scanMode)
{
    SigCatalogueEditor::Buttons buttons;
    reloadOutline([&] { buttons = editor_.reloadSigData(scanMode); });
    applyButtons(buttons);
    countSig();
}

void SigCatalogueScreen::countSig()
{
    if (!window_)
        return;
    SigCatalogueEditor::Counts counts = editor_.countSig();
    SignaturesScreen& s = *window_->signaturesScreen();
    s.textFieldNumMarkedUnmarkedSig->setText(QString::fromStdString(counts.textFieldNumMarkedUnmarkedSig));
    s.textFieldNumTotalSig->setText(QString::fromStdString(counts.textFieldNumTotalSig));
    s.textFieldNumTotalSigCategories->setText(QString::fromStdString(counts.textFieldNumTotalSigCategories));
    s.imageViewSigSpeedGradient->setNumMarkedSig(counts.marked, counts.marked + counts.unmarked);
    s.imageViewSigSpeedGradient->update();
    s.findFTStatusTextField->setText(QString());
}

void SigCatalogueScreen::selectAllSig()
{
    applyMarking(editor_.selectAllSig());
}

void SigCatalogueScreen::deselectAllSig()
{
    applyMarking(editor_.deselectAllSig());
}

void SigCatalogueScreen::setUpForScreen(int scanMode)
{
    // The counter goes first: the loader turns to the backup once it is 2 or more, and entering
    // the screen starts from the goal's own file.
    editor_.setSigDataLoadCount(0);
    loadSigData(scanMode);
    deselectAllSig();
    editor_.rebuildSigSelArray();
}

void SigCatalogueScreen::dropLoadedCatalogue()
{
    reloadOutline([&] {
        // Rebuilding after the clearing empties the list of marked types too; otherwise it would
        // keep the dropped nodes.
        editor_.clearSigRootArray();
        editor_.rebuildSigSelArray();
    });
}

void SigCatalogueScreen::addNewSig()
{
    if (!window_)
        return;
    NewSigWindow& form = *window_->newSigWindow();
    // The toolkit hides the sheet at once: nothing to wait for.
    if (form.isVisible())
        InterfaceCommands::endSheetWindow({&form, nullptr});
    form.comboBoxSigCategory->clear();
    for (const std::string& name : editor_.categoryNames())
        form.comboBoxSigCategory->addItem(QString::fromStdString(name));
    InterfaceCommands::beginSheetWindow({&form, window_});
    for (QLineEdit* field : {form.textFieldSigSoftware, form.textFieldSigExtension, form.textFieldSigHeader,
             form.textFieldSigOffset, form.textFieldMaxFileSize})
        field->clear();
}

std::string SigCatalogueScreen::addNewSigOKClicked()
{
    if (!window_)
        return {};
    NewSigWindow& form = *window_->newSigWindow();
    const NewSigForm::Fields fields{form.comboBoxSigCategory->currentText().toStdString(),
        form.textFieldSigSoftware->text().toStdString(), form.textFieldSigExtension->text().toStdString(),
        form.textFieldSigHeader->text().toStdString(), form.textFieldSigOffset->text().toStdString(),
        form.textFieldMaxFileSize->text().toStdString()};
    // Checked before the outline is touched, so a refused entry leaves it as it is.
    NewSigForm::Result checked = NewSigForm::check(fields, editor_.sigRootArray());
    if (!checked.ok())
        return checked.message;
    reloadOutline([&] { editor_.addNewSigOKClicked(fields); });
    InterfaceCommands::endSheetWindow({&form, nullptr});
    countSig();
    return {};
}

void SigCatalogueScreen::addNewSigCancelled()
{
    if (window_)
        InterfaceCommands::endSheetWindow({window_->newSigWindow(), nullptr});
}

SigNode* SigCatalogueScreen::selectedNode() const
{
    if (!window_)
        return nullptr;
    QItemSelectionModel* selection = window_->signaturesScreen()->outlineViewSig->selectionModel();
    QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList();
    // selectedRows lists the rows with every column selected. With two or more of them there is no
    // single target, so the result is null, as with none.
    return rows.size() == 1 ? SigOutlineModel::nodeOf(rows.first()) : nullptr;
}

void SigCatalogueScreen::revealNode(SigNode& node)
{
    if (!window_)
        return;
    QTreeView* outline = window_->signaturesScreen()->outlineViewSig;
    const QModelIndex row = model_.indexOf(&node);
    if (!row.isValid())
        return;
    // For a category the parent is invalid and expand does nothing; for a file type it opens the
    // category.
    outline->expand(row.parent());
    // The Rows flag selects all columns, which selectedNode needs to find the row.
    outline->selectionModel()->select(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline->scrollTo(row);
}

void SigCatalogueScreen::removeFileType()
{
    const SigNode* selected = selectedNode();
    if (!SigCatalogueEditor::removeButtonEnabled(selected))
        return;
    // selected is a bare pointer to a node that the catalogue may release here, so it is not used
    // after this call.
    reloadOutline([&] { editor_.removeFileType(selected); });
    // A marked type may have gone with the row.
    setNextEnabled(!editor_.sigSelArray().empty());
    countSig();
}

void SigCatalogueScreen::outlineViewSelectionDidChange()
{
    if (window_)
        window_->signaturesScreen()->buttonSigRemoveFileType->setEnabled(
            SigCatalogueEditor::removeButtonEnabled(selectedNode()));
}

void SigCatalogueScreen::sigOutlineMarkClicked(SigNode& node, bool value)
{
    // All marks are repainted, since marking one node can change its category, its types and even
    // the "Images" category.
    applyMarking(editor_.setMark(node, value));
}

void SigCatalogueScreen::sigOutlineSizeEdited(SigNode& node, uint32_t megabytes)
{
    // The model repaints the cell after this returns, and the editor beeps when nothing could be
    // written, so the result is not needed here.
    editor_.setMaximumFileSize(node, megabytes);
}
