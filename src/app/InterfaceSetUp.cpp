/*
 * Puts the widgets of the main window into their starting state: pictures, texts, tool tips,
 * enabled states, the tree's model and columns, and the first screen. Each function reaches its
 * widgets through the window's screens and stores nothing of its own. The first screen depends on
 * the variant number: 1 to 3 open one goal directly, with pictures from GoalScreens, and other
 * numbers open with the main screen's pictures at rest.
 */
#include "InterfaceSetUp.h"

#include "ColorGradientView.h"
#include "GoalScreens.h"
#include "HoverButton.h"
#include "InterfacePictures.h"
#include "MainWindow.h"
#include "PTScanProgressScreen.h"
#include "ProductVariant.h"
#include "ProgressScreen.h"
#include "SignaturesScreen.h"
#include "TreeOutlineModel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include <optional>

void InterfaceSetUp::setUpPictureButtons(MainWindow& w, const InterfacePictures& p)
{
    // The icons are references into the pictures, so a row is good only while they live. The
    // optional flag has three cases: on, off, or unset, which leaves the button's own setting
    // alone.
    struct PictureButton {
        HoverButton* button;
        const QIcon& normal;
        const QIcon& hover;
        int32_t buttonID;
        std::optional<bool> resetImageWhenNotHovering;
    };
    MainScreen& main = *w.mainScreen();
    RecoverFilesScreen& files = *w.recoverFilesScreen();
    RecoverPhotosScreen& photos = *w.recoverPhotosScreen();
    RecoverPartitionsScreen& partitions = *w.recoverPartitionsScreen();
    // IDs 1 to 12 follow the groups of GoalScreens: group times 3, plus index, plus 1. The third
    // button of group 2 thus has 2 * 3 + 2 + 1 = 9. The go-home buttons of the later screens
    // continue with 13 to 19, while the help buttons share 0, so that ID does not tell them apart.
    const PictureButton buttons[] = {
        {main.buttonRecoverFiles, p.rf_Normal, p.rf_Hover, 1, {}},
        {main.buttonRecoverPhotos, p.rp_Normal, p.rp_Hover, 2, {}},
        {main.buttonRecoverPartitionAndDrives, p.rpd_Normal, p.rpd_Hover, 3, {}},
        {files.buttonRecoverFilesFast, p.ffr_Normal, p.ffr_Hover, 4, {}},
        {files.buttonRecoverFilesAdvanced, p.afr_Normal, p.afr_Hover, 5, {}},
        {files.buttonBackToMainScreenFromFileRecoveryTab, p.home_Normal, p.home_Hover, 6, false},
        {photos.buttonRecoverPhotosFast, p.fpr_Normal, p.fpr_Hover, 7, {}},
        {photos.buttonRecoverPhotosAdvanced, p.apr_Normal, p.apr_Hover, 8, {}},
        {photos.buttonBackToMainScreenFromPhotoRecoveryTab, p.home_Normal, p.home_Hover, 9, false},
        {partitions.buttonRecoverPartitionAndDrivesFast, p.pr_Normal, p.pr_Hover, 10, {}},
        {partitions.buttonRecoverPartitionAndDrivesAdvanced, p.frr_Normal, p.frr_Hover, 11, {}},
        {partitions.buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab, p.home_Normal, p.home_Hover, 12, false},
        {w.drivesListScreen()->buttonGoToHomeFromDrivesListTab, p.home2_Normal, p.home2_Hover, 13, true},
        {w.signaturesScreen()->buttonGoToHomeFromSignaturesTab, p.home2_Normal, p.home2_Hover, 14, true},
        {w.rawSliderScreen()->buttonGoToHomeFromRawSliderTab, p.home2_Normal, p.home2_Hover, 15, true},
        {w.treeScreen()->buttonGoToHomeFromTreeTab, p.home2_Normal, p.home2_Hover, 16, true},
        {w.ptListScreen()->buttonGoToHomeFromPTListTab, p.home2_Normal, p.home2_Hover, 17, true},
        {w.ptScanListScreen()->buttonGoToHomeFromPTScanListTab, p.home2_Normal, p.home2_Hover, 18, true},
        {w.treeScanModeScreen()->buttonGoToHomeFromTreeScanModeTab, p.home2_Normal, p.home2_Hover, 19, true},
        {w.drivesListScreen()->buttonHelpDriveListTab, p.help_Normal, p.help_Hover, 0, true},
        {w.signaturesScreen()->buttonHelpSignaturesTab, p.help_Normal, p.help_Hover, 0, true},
        {w.rawSliderScreen()->buttonHelpRawSliderTab, p.help_Normal, p.help_Hover, 0, true},
        {w.treeScreen()->buttonHelpTreeTab, p.help_Normal, p.help_Hover, 0, true},
        {w.ptListScreen()->buttonHelpPTListTab, p.help_Normal, p.help_Hover, 0, true},
        {w.ptScanListScreen()->buttonHelpPTScanListTab, p.help_Normal, p.help_Hover, 0, true},
        {w.treeScanModeScreen()->buttonHelpTreeScanModeTab, p.help_Normal, p.help_Hover, 0, true},
        {w.progressScreen()->buttonHelpProgressTab, p.help_Normal, p.help_Hover, 0, true},
        {w.ptScanProgressScreen()->buttonHelpPTScanProgTab, p.help_Normal, p.help_Hover, 0, true},
    };
    for (const PictureButton& b : buttons) {
        b.button->setImageNormal(b.normal, b.hover);
        b.button->setIcon(b.normal);
        b.button->setButtonID(b.buttonID);
        // Tests whether a flag was given, not its value, so the false of the goal screens' home
        // buttons is passed on too.
        if (b.resetImageWhenNotHovering)
            b.button->setResetImageWhenNotHovering(*b.resetImageWhenNotHovering);
    }
}

void InterfaceSetUp::blankProgressFields(MainWindow& w)
{
    ProgressScreen& progress = *w.progressScreen();
    PTScanProgressScreen& search = *w.ptScanProgressScreen();
    // A blank field holds one space, not an empty string, so a check for blankness has to trim the
    // text first.
    for (QLabel* field : {progress.textFieldScanStartTime, progress.textFieldScanTimeElapsed,
             progress.textFieldMainScanStatus, search.textFieldScanForVolumesStartTime,
             search.textFieldScanForVolumesTimeElapsed, search.textFieldETAValidityScan,
             search.textFieldETAScanForVolumes, progress.textFieldPercentDone, progress.textFieldSizeDone,
             progress.timeRemainingTextFieldForTree})
        field->setText(QStringLiteral(" "));
}

void InterfaceSetUp::setUpRecoverySpeedGauge(MainWindow& w, const InterfacePictures& p)
{
    SignaturesScreen& signatures = *w.signaturesScreen();
    QLabel& label = *signatures.textFieldEstimatedRecoverySpeedStatic;
    label.setText(QStringLiteral("Estimated Recovery Speed"));
    // The system font at the desktop's own size, which is what the size asked for means there.
    QFont font = QGuiApplication::font();
    // The font starts from the application's, so it replaces whatever font the label had before;
    // only the underline is added.
    font.setUnderline(true);
    label.setFont(font);
    // Changing a copy of the label's own palette keeps its other colors. WindowText is the role a
    // label draws its text in.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAlignment(Qt::AlignCenter);
    signatures.imageViewSigSpeedGradient->setPicture(p.gradient_thick);
    signatures.imageViewSigSpeedGradient->update();
}

void InterfaceSetUp::setUpFindFields(MainWindow& w)
{
    TreeScreen& tree = *w.treeScreen();
    // The prompt is put in as real text, so reading the field gives "Find" until something else is
    // entered. The title string must be the same words.
    tree.findField->setText(QStringLiteral("Find"));
    tree.findField->setTitleString(QStringLiteral("Find"));
    tree.findTextField->setText(QStringLiteral(" "));
    tree.findTextFieldSelectedIndex->setText(QStringLiteral(" "));
    SignaturesScreen& signatures = *w.signaturesScreen();
    const QString findFileTypes = QStringLiteral("Find (type e.g. mp3 and press return)");
    signatures.findFTSearchField->setText(findFileTypes);
    signatures.findFTSearchField->setTitleString(findFileTypes);
    signatures.findFTStatusTextField->setText(QStringLiteral(" "));
    signatures.stepperFT->setEnabled(false);
    // With wrapping on, a step past the last value continues at the first, and a step back from
    // the first at the last.
    signatures.stepperFT->setWrapping(true);
    signatures.rawSearchCheckBox->setChecked(false);
}

void InterfaceSetUp::disableTreeButtons(MainWindow& w)
{
    TreeScreen& tree = *w.treeScreen();
    // Covers the buttons that work on found files, and Preview. The two save buttons of this
    // screen are not touched here.
    for (QPushButton* button : {tree.markAllButton, tree.unmarkAllButton, tree.prevButton, tree.nextButton,
             tree.previewButton})
        button->setEnabled(false);
}

// Works on plain geometry, so it needs no screen: an available area starting at (0, 25) gives (5,
// 31), and no area gives (5, 6).
QPoint InterfaceSetUp::previewWindowTopLeft(const std::optional<QRect>& availableGeometry)
{
    QPoint origin = availableGeometry ? availableGeometry->topLeft() : QPoint(0, 0);
    return origin + QPoint(5, 6);
}

void InterfaceSetUp::placePreviewWindow(MainWindow& w)
{
    std::optional<QRect> available;
    // There may be no primary screen; the area then stays empty and the window goes near the
    // origin. The available geometry leaves out space the desktop reserves, such as a task bar.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    w.previewWindow()->move(previewWindowTopLeft(available));
}

void InterfaceSetUp::setToolTips(MainWindow& w)
{
    TreeScreen& tree = *w.treeScreen();
    // The two literals join without a space between them, so the first has to keep its trailing
    // one. The \n starts a new line in the tip.
    tree.previewButton->setToolTip(QStringLiteral("Press this button after selecting a file OR double click a file "
                                                  "name\nOR hover the mouse over a file name to see its tooltip."));
    tree.markAllButton->setToolTip(QStringLiteral("Mark All Found"));
    tree.unmarkAllButton->setToolTip(QStringLiteral("Unmark All Found"));
    tree.prevButton->setToolTip(QStringLiteral("Go To Previous (Found)"));
    tree.nextButton->setToolTip(QStringLiteral("Go To Next (Found)"));
    tree.saveButton->setToolTip(QStringLiteral("Save Selected Files"));
    w.windowSavingData()->stopSaveButton->setToolTip(QStringLiteral("Abort Saving Files"));
    tree.saveScanButton->setToolTip(QStringLiteral("Helps in reloading data tree"));
}

void InterfaceSetUp::setUpTreeAndPreview(MainWindow& w)
{
    SignaturesScreen& signatures = *w.signaturesScreen();
    // Hidden and disabled are separate states: to bring the button back, both must be undone.
    signatures.buttonSigLoadFileTypes->setEnabled(false);
    signatures.buttonSigLoadFileTypes->setHidden(true);
    TreeScreen& tree = *w.treeScreen();
    for (QLabel* field : {tree.textFieldTotalData, tree.textFieldMarkedData, w.windowSavingData()->textFieldSavedData,
             w.progressScreen()->textFieldStatus})
        field->setText(QStringLiteral(" "));
    // The film is fitted inside the view without distortion: one of 1920 by 1080 in a view of 400
    // by 400 is drawn at 400 by 225.
    w.previewWindow()->previewMovie->setAspectRatioMode(Qt::KeepAspectRatio);
}

// The view takes ownership of neither the model nor the delegates, so the caller has to keep them
// alive as long as the outline uses them.
void InterfaceSetUp::setUpTreeOutline(MainWindow& w, TreeOutlineModel& model, QAbstractItemDelegate& nameCell,
    QAbstractItemDelegate& completeCell)
{
    QTreeView& outline = *w.treeScreen()->outlineViewData;
    // The model comes first because the header gets its sections from the model's columns; the
    // modes and widths set below need those sections to exist.
    outline.setModel(&model);
    outline.setItemDelegateForColumn(TreeOutlineModel::Files, &nameCell);
    outline.setItemDelegateForColumn(TreeOutlineModel::Complete, &completeCell);
    // Fixed widths: sizing a column to its contents would read every row of a folder of a
    // million files.
    QHeaderView& header = *outline.header();
    // Spare width would otherwise go to the last column as well; here it is meant for Files.
    header.setStretchLastSection(false);
    // This form sets the mode of all sections, so it must precede the line for Files, which it
    // would otherwise overwrite.
    header.setSectionResizeMode(QHeaderView::Interactive);
    header.setSectionResizeMode(TreeOutlineModel::Files, QHeaderView::Stretch);
    // These six widths add up to 566 pixels. Files is left out because a stretched section is
    // sized by the header and cannot be resized from code.
    const std::pair<int, int> widths[] = {{TreeOutlineModel::Mark, 44}, {TreeOutlineModel::Complete, 70},
        {TreeOutlineModel::Size, 84}, {TreeOutlineModel::FilesCount, 72}, {TreeOutlineModel::ModificationDate, 148},
        {TreeOutlineModel::CreateDate, 148}};
    for (auto [column, width] : widths)
        header.resizeSection(column, width);
}

void InterfaceSetUp::showStartScreen(MainWindow& w, const InterfacePictures& p, int usingWhichPart)
{
    // Numbers outside 1 to 3, such as 0 or 4, count as having no single goal.
    const bool oneGoal = usingWhichPart >= 1 && usingWhichPart <= 3;
    if (oneGoal)
        GoalScreens::showGoalPictures(w, p, usingWhichPart);
    else
        GoalScreens::showMainScreenAtRest(w, p);
    // The pictures are already set, so the screen appears with them in place.
    w.showScreen(ProductVariant::startScreen(usingWhichPart));
    // Index 2 is the home button only in the goal groups; in the main screen's group it is the
    // partition button, so this must stay inside the test for one goal.
    if (oneGoal) {
        // The goal's way back to the main screen.
        HoverButton* back = GoalScreens::group(w, p, usingWhichPart).buttons[2].button;
        back->setEnabled(false);
        back->setHidden(true);
    }
}
