/*
 * Puts the program's windows into fixed states and saves a PNG of each, so that their look can be
 * compared. The fixture sets the font and shows the main window before a test body runs; the tests
 * then feed pictures, progress values or a small file tree in through the controller and the
 * screens' own widgets. Each capture goes through keepPicture, and hasDrawing then checks that the
 * result is not one flat colour. The pictures are not compared with stored ones here, so a change
 * in looks does not fail a test by itself.
 */
#include "AppTest.h"
#include "HoverButton.h"
#include "PTScanProgressScreen.h"
#include "ProgressIndicator.h"
#include "ProgressScreen.h"
#include "ScreenIdentifiers.h"
#include "Screenshots.h"
#include "ShownTree.h"
#include "SystemIcons.h"
#include "TreeOutlineModel.h"
#include "Volume.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

namespace {

// "PT scan prog" -> "pt-scan-prog"
std::string fileName(const std::string& identifier)
{
    // Only spaces and letter case change. Other characters pass through, so an identifier must
    // otherwise be fit for a file name already.
    std::string name;
    // std::tolower is undefined for negative values other than EOF and a plain char may be signed,
    // hence the step through unsigned char.
    for (char c : identifier)
        name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The same font on every machine, so the pictures can be compared.
class Screenshots : public AppTest {
protected:
    // The font is set before the window is shown, so the first layout already uses it. A fatal
    // failure in SetUp keeps the test body from running, so nothing is captured from a window that
    // never became visible.
    void SetUp() override
    {
        AppTest::SetUp();
        window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        window->show();
        ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    }
    // What the screens show on the way to them, until the navigation sets it.
    void showGoalPictures()
    {
        // The three goal screens share the wizard2 picture and differ in the second one.
        const InterfacePictures& p = controller->pictures;
        window->recoverFilesScreen()->imageViewRecoverFiles->setPicture(p.wizard2);
        window->recoverFilesScreen()->imageViewRecoverFilesImposed->setPicture(p.recover_File_hover);
        window->recoverPhotosScreen()->imageViewRecoverPhotos->setPicture(p.wizard2);
        window->recoverPhotosScreen()->imageViewRecoverPhotosImposed->setPicture(p.recover_Photos_hover);
        window->recoverPartitionsScreen()->imageViewRecoverPartitions->setPicture(p.wizard2);
        window->recoverPartitionsScreen()->imageViewRecoverPartitionsImposed->setPicture(
            p.recover_Partition_Drives_hover);
        // The figures agree with each other, as a real report's would: 37 folders and 1252 files
        // make 1289 entries, and 42 percent matches a bar value of 42 out of 100.
        controller->mainScanStatus = "Searching for deleted files from Untitled";
        controller->updateProgress(Dict::make({{"Progress Type", Value::integer(1)}, {"Progress Status", "default"},
            {"Percent Done", Value::integer(42)}, {"Size Done", Value::unsignedInteger(1500000)},
            {"Total Size", Value::unsignedInteger(2000000000)}, {"TimeRemaining", "0:00:12:30"},
            {"Entries Found", Value::unsignedInteger(1289)}, {"Folders", Value::unsignedInteger(37)},
            {"Files", Value::unsignedInteger(1252)}, {"Data", Value::unsignedInteger(734003200)},
            {"BarMaxValue", Value::unsignedInteger(100)}, {"BarDoubleValue", Value::unsignedInteger(42)}}));
        window->progressScreen()->textFieldMainScanStatus->setText(QString::fromStdString(controller->mainScanStatus));
    }
};

} // namespace

// One window walks through the whole list, so each screen is drawn in the state that the set-up
// and the screens before it left. The checks are not fatal: a bad screen is reported under its
// identifier and the walk goes on.
TEST_F(Screenshots, EveryScreenAtTheWindowsSize)
{
    showGoalPictures();
    for (const char* identifier : Screens::All) {
        SCOPED_TRACE(identifier);
        window->showScreen(identifier);
        QImage picture = keepPicture(*window, "screen-" + fileName(identifier) + ".png");
        // A grabbed picture is measured in device pixels: with a pixel ratio of 2, the 900 by 620
        // window gives 1800 by 1240.
        EXPECT_EQ(picture.size(), QSize(900, 620) * window->devicePixelRatio());
        EXPECT_TRUE(hasDrawing(picture));
    }
}

TEST_F(Screenshots, AGoalButtonUnderTheMouse)
{
    const InterfacePictures& p = controller->pictures;
    window->mainScreen()->imageViewMainScreen->setPicture(p.wizard2);
    window->mainScreen()->imageViewMainScreenImposed->setPicture(p.recover_Photos_hover);
    // Calling the handler directly brings up the hover look without a real pointer, so the picture
    // does not depend on where the mouse happens to be.
    window->mainScreen()->buttonRecoverPhotos->mouseEntered();
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-main-screen-hover.png")));
}

TEST_F(Screenshots, SheetsAndThePreviewWindow)
{
    QWidget* windows[] = {window->windowLoadingDrives(), window->windowPreparingTree(), window->windowReturningTree(),
        window->alertWindowForAbort(), window->windowSavingRecoverySession(), window->windowLoadingRecoverySession(),
        window->windowSavingAutoRecoverySession(), window->windowLoadingAutoRecoverySession(),
        window->windowSavingData(), window->newSigWindow(), window->previewWindow()};
    // The preview window as a preview starts.
    PreviewWindow& preview = *window->previewWindow();
    preview.previewIcon->setPicture(SystemIcons::forExtension(QStringLiteral("jpg")));
    preview.previewFileName->setText(QStringLiteral("file12.jpg"));
    preview.previewImage->setPicture(controller->pictures.preview_Loading);
    for (QWidget* w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        // By default a separate Qt window does not inherit the font of another window, so the
        // fixed font has to be handed to each one.
        w->setFont(window->font());
        // As the sheets come up: their indicators running.
        for (ProgressIndicator* indicator : w->findChildren<ProgressIndicator*>())
            indicator->startAnimation();
        w->show();
        // The object name becomes part of the file name, so two windows with the same name would
        // overwrite each other's picture.
        EXPECT_TRUE(hasDrawing(keepPicture(*w, "window-" + w->objectName().toStdString() + ".png")));
        w->hide();
    }
}

TEST_F(Screenshots, TheTreeOfAScan)
{
    ShownTree tree;
    // Twelve files, IMG_0101.JPG to IMG_0112.JPG: the extra zero below 10 keeps the names equally
    // long. The number passed with them grows from 250000 to 3000000, and the last argument is
    // true for files 3, 6, 9 and 12.
    for (int i = 1; i <= 12; ++i)
        addFile(tree.empty, u"IMG_01" + std::u16string(i < 10 ? u"0" : u"") + QString::number(i).toStdU16String() + u".JPG",
            250000u * static_cast<unsigned>(i), i % 3 == 0);
    // The new files are added before these two passes, so both of them work on the complete tree.
    TreePostProcessing::rearrangeTreeFromDir(tree.root.get());
    NewDirStore::fillChildrenDirectArrays(tree.root.get());
    tree.documents->modDate = 3319279509u;
    tree.photos->modDate = 3319279509u;
    controller->selectedVolume = std::make_shared<Volume>();
    // The volume and the controller are given the same root through get(), while the local tree
    // remains its owner and has to outlive their use of it.
    controller->selectedVolume->dirRoot = tree.root.get();
    controller->dirRootTemp = tree.root.get();
    controller->showTree();
    // Remembered before folders are expanded and entries marked, so the later comparison shows
    // that the folder still has the same helper object.
    NewDirViewHelper* photos = tree.photos->viewHelper;
    QTreeView& outline = *window->treeScreen()->outlineViewData;
    TreeOutlineModel& model = controller->outlineModel();
    // The model finds an index through the folder's helper, which is why the helpers and not the
    // folders themselves are looked up.
    for (NewDir* folder : {tree.documents, tree.photos, tree.old, tree.empty})
        outline.expand(model.indexOf(folder->viewHelper));
    controller->outlineMarkClicked(tree.img1->viewHelper, true);
    controller->outlineMarkClicked(tree.notes->viewHelper, true);
    outline.setCurrentIndex(model.indexOf(tree.report->viewHelper));
    EXPECT_EQ(photos, tree.photos->viewHelper);
    QCoreApplication::processEvents(); // the status line's layout takes the new totals
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-tree-outline.png")));
}
