/*
 * Checks the window and controller as they stand after set-up, then drives some controls with
 * simulated input and compares what the controller recorded. AppTest supplies both objects; two
 * fixtures add a parameter, so one test body runs once per row of a table. Variant remakes the
 * controller for the row's product before the body runs, while PictureButton keeps the AppTest
 * set-up and looks its button up in the finished window. The two plain TESTs call static functions
 * and need no window.
 */
#include "AppTest.h"
#include "ColorGradientView.h"
#include "HoverButton.h"
#include "InterfaceSetUp.h"
#include "PTScanProgressScreen.h"
#include "ProductVariant.h"
#include "ProgressScreen.h"
#include "ScreenIdentifiers.h"
#include "SignaturesScreen.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>

#include <functional>
#include <set>
#include <tuple>

namespace {

// One row of the variant table: the value put into the environment, then the start screen and
// session file extension the program must answer with.
struct VariantCase {
    int usingWhichPart;
    const char* startScreen;
    const char* extension;
};

class Variant : public AppTest, public ::testing::WithParamInterface<VariantCase> {
protected:
    // The environment is taken by value, changed in this one field and handed to remakeController,
    // so a row differs from a plain AppTest only in usingWhichPart. The base set-up has to come
    // first, as it prepares what is remade here.
    void SetUp() override
    {
        AppTest::SetUp();
        auto env = environment();
        env.usingWhichPart = GetParam().usingWhichPart;
        remakeController(env);
    }
};

// The three goal screens' back buttons, with the variant whose start screen each is on.
std::vector<std::pair<int, HoverButton*>> backButtons(MainWindow& w)
{
    // The numbers are usingWhichPart values. Variant 0 has no entry, so under it no button matches
    // and the three must stay available.
    return {{1, w.recoverFilesScreen()->buttonBackToMainScreenFromFileRecoveryTab},
        {2, w.recoverPhotosScreen()->buttonBackToMainScreenFromPhotoRecoveryTab},
        {3, w.recoverPartitionsScreen()->buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab}};
}

} // namespace

TEST_P(Variant, StartsOnItsScreenWithItsSessionExtension)
{
    const VariantCase& c = GetParam();
    EXPECT_EQ(window->currentScreen(), c.startScreen);
    EXPECT_EQ(controller->scanInfoFileExtension, c.extension);
    EXPECT_TRUE(window->isVisible()) << "the set-up brings the window to the front";
    for (auto [part, back] : backButtons(*window)) {
        SCOPED_TRACE(back->objectName().toStdString());
        // With usingWhichPart 2, the photo button must be hidden and disabled while the file and
        // partition buttons are neither.
        bool ownScreen = part == c.usingWhichPart;
        // isHidden tells whether the button itself was hidden. isVisible would not do here,
        // because it is also false for a button whose screen is not the one showing.
        EXPECT_EQ(back->isHidden(), ownScreen) << "a one-goal variant offers no way back to the main screen";
        EXPECT_EQ(back->isEnabled(), !ownScreen);
    }
    const InterfacePictures& p = controller->pictures;
    // Variant 0 must return before the lookup below, where its index would be -1. Its goal buttons
    // can be tested with isVisible, since the main screen is the one showing.
    if (c.usingWhichPart == 0) {
        for (HoverButton* goal : {window->mainScreen()->buttonRecoverFiles, window->mainScreen()->buttonRecoverPhotos,
                 window->mainScreen()->buttonRecoverPartitionAndDrives})
            EXPECT_TRUE(goal->isVisible() && goal->isEnabled());
        // Copies of a Qt picture share a cache key, while one loaded separately gets its own.
        // Equal keys therefore show that the view holds the controller's picture, without
        // comparing pixels.
        EXPECT_EQ(window->mainScreen()->imageViewMainScreen->picture().cacheKey(), p.wizard.cacheKey());
        return;
    }
    // The goal's screen shows its base picture with the goal's explanation over it.
    const std::tuple<PictureView*, PictureView*, const QIcon*> goalPictures[] = {
        {window->recoverFilesScreen()->imageViewRecoverFiles, window->recoverFilesScreen()->imageViewRecoverFilesImposed,
            &p.recover_File_hover},
        {window->recoverPhotosScreen()->imageViewRecoverPhotos,
            window->recoverPhotosScreen()->imageViewRecoverPhotosImposed, &p.recover_Photos_hover},
        {window->recoverPartitionsScreen()->imageViewRecoverPartitions,
            window->recoverPartitionsScreen()->imageViewRecoverPartitionsImposed, &p.recover_Partition_Drives_hover}};
    // The array is in usingWhichPart order starting from 1, so variant 3 takes index 2, the
    // partition screen. A new goal needs its row at the matching place.
    auto [base, imposed, explanation] = goalPictures[c.usingWhichPart - 1];
    EXPECT_EQ(base->picture().cacheKey(), p.wizard2.cacheKey());
    EXPECT_EQ(imposed->picture().cacheKey(), explanation->cacheKey());
}

// The tips do not depend on the variant, so the same texts are expected under each row of the
// table.
TEST_P(Variant, ToolTips)
{
    TreeScreen& tree = *window->treeScreen();
    // The first tip is one string split over two source lines: adjacent literals are joined, so
    // the only line break in it is the written one.
    const std::pair<QWidget*, const char*> tips[] = {
        {tree.previewButton, "Press this button after selecting a file OR double click a file name\nOR hover the "
                             "mouse over a file name to see its tooltip."},
        {tree.markAllButton, "Mark All Found"}, {tree.unmarkAllButton, "Unmark All Found"},
        {tree.prevButton, "Go To Previous (Found)"}, {tree.nextButton, "Go To Next (Found)"},
        {tree.saveButton, "Save Selected Files"}, {window->windowSavingData()->stopSaveButton, "Abort Saving Files"},
        {tree.saveScanButton, "Helps in reloading data tree"}};
    for (const auto& [control, tip] : tips)
        EXPECT_EQ(control->toolTip().toStdString(), tip) << control->objectName().toStdString();
}

// The last argument names each instance, as in Table/Variant.ToolTips/usingWhichPart2. GoogleTest
// requires these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, Variant,
    ::testing::Values(VariantCase{0, Screens::MainScreen, "kvd"}, VariantCase{1, Screens::RecoverFiles, "kvdb"},
        VariantCase{2, Screens::RecoverPhotos, "kvdm"}, VariantCase{3, Screens::RecoverPartitions, "kvdp"}),
    [](const auto& info) { return "usingWhichPart" + std::to_string(info.param.usingWhichPart); });

TEST(ProductVariant, EachVariantIsDeliveredUnderItsOwnName)
{
    std::set<std::string> names;
    // A set drops duplicates, so a size of 4 proves that no two variants share an identifier.
    for (int part = 0; part <= 3; ++part)
        names.insert(ProductVariant::bundleIdentifier(part));
    EXPECT_EQ(names.size(), 4u);
    // Values on both sides of the range 0 to 3 are tried, 7 above and -1 below, and both must give
    // what variant 0 gives.
    EXPECT_EQ(ProductVariant::sessionExtension(7), "kvd") << "an unknown variant is the main one";
    EXPECT_EQ(ProductVariant::startScreen(-1), Screens::MainScreen);
}

namespace {

// One row of the button table. The first two members come from the BUTTON macro, and the rest are
// what the test expects of that button.
struct PictureButtonCase {
    const char* name;
    // The table is built before any window exists, so a row holds a way to find its button rather
    // than a pointer to it.
    std::function<HoverButton*(MainWindow&)> button;
    // Pointers to members, for the same reason: they are applied to the pictures of the controller
    // that the running test has.
    QIcon InterfacePictures::*normal;
    QIcon InterfacePictures::*hover;
    int32_t buttonID;
    bool resetWhenNotHovering;
    // The controller calls expected when the pointer enters, in order. An empty list means that
    // entering must cause none.
    std::vector<std::string> hoverCalls;
};

// These four lists must stay above kPictureButtons, which copies them: objects in one source file
// are initialised in the order they are written, so a list moved below would be copied before it
// was built.
const std::vector<std::string> kMain = {"changeMainScreenImages", "resetMainScreenImages"};
const std::vector<std::string> kFiles = {"changeRecoverFilesTabImages", "resetRecoverFilesTabImages"};
const std::vector<std::string> kPhotos = {"changeRecoverPhotosTabImages", "resetRecoverPhotosTabImages"};
const std::vector<std::string> kPartitions = {"changeRecoverPartitionsTabImages", "resetRecoverPartitionsTabImages"};

using P = InterfacePictures;
// Gives a row its first two members. BUTTON(mainScreen, buttonRecoverFiles) becomes the text
// "buttonRecoverFiles" and a function returning w.mainScreen()->buttonRecoverFiles, so the name
// cannot drift from the field it stands for.
#define BUTTON(screen, field) #field, [](MainWindow& w) { return w.screen()->field; }

// Identifiers 1 to 12 are the goal screens' buttons, which keep their hover picture and call their
// group's functions. 13 to 19 are the home buttons and the help buttons share 0; both kinds go
// back to the normal picture and make no calls. Field names must not repeat across rows, because
// they become test names.
const PictureButtonCase kPictureButtons[] = {
    {BUTTON(mainScreen, buttonRecoverFiles), &P::rf_Normal, &P::rf_Hover, 1, false, kMain},
    {BUTTON(mainScreen, buttonRecoverPhotos), &P::rp_Normal, &P::rp_Hover, 2, false, kMain},
    {BUTTON(mainScreen, buttonRecoverPartitionAndDrives), &P::rpd_Normal, &P::rpd_Hover, 3, false, kMain},
    {BUTTON(recoverFilesScreen, buttonRecoverFilesFast), &P::ffr_Normal, &P::ffr_Hover, 4, false, kFiles},
    {BUTTON(recoverFilesScreen, buttonRecoverFilesAdvanced), &P::afr_Normal, &P::afr_Hover, 5, false, kFiles},
    {BUTTON(recoverFilesScreen, buttonBackToMainScreenFromFileRecoveryTab), &P::home_Normal, &P::home_Hover, 6, false,
        kFiles},
    {BUTTON(recoverPhotosScreen, buttonRecoverPhotosFast), &P::fpr_Normal, &P::fpr_Hover, 7, false, kPhotos},
    {BUTTON(recoverPhotosScreen, buttonRecoverPhotosAdvanced), &P::apr_Normal, &P::apr_Hover, 8, false, kPhotos},
    {BUTTON(recoverPhotosScreen, buttonBackToMainScreenFromPhotoRecoveryTab), &P::home_Normal, &P::home_Hover, 9,
        false, kPhotos},
    {BUTTON(recoverPartitionsScreen, buttonRecoverPartitionAndDrivesFast), &P::pr_Normal, &P::pr_Hover, 10, false,
        kPartitions},
    {BUTTON(recoverPartitionsScreen, buttonRecoverPartitionAndDrivesAdvanced), &P::frr_Normal, &P::frr_Hover, 11,
        false, kPartitions},
    {BUTTON(recoverPartitionsScreen, buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab), &P::home_Normal,
        &P::home_Hover, 12, false, kPartitions},
    {BUTTON(drivesListScreen, buttonGoToHomeFromDrivesListTab), &P::home2_Normal, &P::home2_Hover, 13, true, {}},
    {BUTTON(signaturesScreen, buttonGoToHomeFromSignaturesTab), &P::home2_Normal, &P::home2_Hover, 14, true, {}},
    {BUTTON(rawSliderScreen, buttonGoToHomeFromRawSliderTab), &P::home2_Normal, &P::home2_Hover, 15, true, {}},
    {BUTTON(treeScreen, buttonGoToHomeFromTreeTab), &P::home2_Normal, &P::home2_Hover, 16, true, {}},
    {BUTTON(ptListScreen, buttonGoToHomeFromPTListTab), &P::home2_Normal, &P::home2_Hover, 17, true, {}},
    {BUTTON(ptScanListScreen, buttonGoToHomeFromPTScanListTab), &P::home2_Normal, &P::home2_Hover, 18, true, {}},
    {BUTTON(treeScanModeScreen, buttonGoToHomeFromTreeScanModeTab), &P::home2_Normal, &P::home2_Hover, 19, true, {}},
    {BUTTON(drivesListScreen, buttonHelpDriveListTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(signaturesScreen, buttonHelpSignaturesTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(rawSliderScreen, buttonHelpRawSliderTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(treeScreen, buttonHelpTreeTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(ptListScreen, buttonHelpPTListTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(ptScanListScreen, buttonHelpPTScanListTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(treeScanModeScreen, buttonHelpTreeScanModeTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(progressScreen, buttonHelpProgressTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
    {BUTTON(ptScanProgressScreen, buttonHelpPTScanProgTab), &P::help_Normal, &P::help_Hover, 0, true, {}},
};
#undef BUTTON

class PictureButton : public AppTest, public ::testing::WithParamInterface<PictureButtonCase> {};

} // namespace

TEST_P(PictureButton, HasItsPicturesIdentifierAndResetFlag)
{
    const PictureButtonCase& c = GetParam();
    HoverButton& button = *c.button(*window);
    const InterfacePictures& p = controller->pictures;
    EXPECT_EQ(button.buttonID(), c.buttonID);
    EXPECT_EQ(button.resetImageWhenNotHovering(), c.resetWhenNotHovering);
    EXPECT_EQ(button.icon().cacheKey(), (p.*c.normal).cacheKey()) << "shows its normal picture";
    EXPECT_FALSE(button.hovering());

    // Drops whatever was recorded before this point, so that the comparison below sees only what
    // entering the button causes.
    controller->hoverCalls.clear();
    // The event is made by hand and delivered by sendEvent, which returns after the button has
    // handled it. The checks can follow at once, with no real pointer and no event loop.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hovering());
    EXPECT_EQ(button.icon().cacheKey(), (p.*c.hover).cacheKey());
    // Both calls are expected on entering, before the leave event is sent. For button 4 that is
    // changeRecoverFilesTabImages, then resetRecoverFilesTabImages.
    EXPECT_EQ(controller->hoverCalls, c.hoverCalls) << "the group's change, then its reset";

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.hovering());
    // Button 13 returns to home2_Normal, while button 4 still shows ffr_Hover after the pointer
    // has gone. The parentheses are needed because the member call binds tighter than the
    // pointer-to-member operator.
    EXPECT_EQ(button.icon().cacheKey(), (c.resetWhenNotHovering ? p.*c.normal : p.*c.hover).cacheKey());
}

INSTANTIATE_TEST_SUITE_P(Table, PictureButton, ::testing::ValuesIn(kPictureButtons),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, TheSetUpLeavesEveryControlAsTheScreensStart)
{
    ProgressScreen& progress = *window->progressScreen();
    PTScanProgressScreen& search = *window->ptScanProgressScreen();
    TreeScreen& tree = *window->treeScreen();
    SignaturesScreen& signatures = *window->signaturesScreen();
    // The expected text is one space, not an empty string, so a label that was cleared or never
    // set fails here.
    for (QLabel* blank : {progress.textFieldScanStartTime, progress.textFieldScanTimeElapsed,
             progress.textFieldMainScanStatus, search.textFieldScanForVolumesStartTime,
             search.textFieldScanForVolumesTimeElapsed, search.textFieldETAValidityScan,
             search.textFieldETAScanForVolumes, progress.textFieldPercentDone, progress.textFieldSizeDone,
             progress.timeRemainingTextFieldForTree, tree.findTextField, tree.findTextFieldSelectedIndex,
             signatures.findFTStatusTextField, tree.textFieldTotalData, tree.textFieldMarkedData,
             window->windowSavingData()->textFieldSavedData, progress.textFieldStatus})
        EXPECT_EQ(blank->text(), QStringLiteral(" ")) << blank->objectName().toStdString();

    QLabel& speed = *signatures.textFieldEstimatedRecoverySpeedStatic;
    EXPECT_EQ(speed.text(), QStringLiteral("Estimated Recovery Speed"));
    EXPECT_TRUE(speed.font().underline());
    EXPECT_EQ(speed.alignment(), Qt::AlignCenter);
    EXPECT_EQ(signatures.imageViewSigSpeedGradient->picture().cacheKey(), controller->pictures.gradient_thick.cacheKey());

    EXPECT_EQ(tree.findField->text(), QStringLiteral("Find"));
    EXPECT_EQ(tree.findField->title(), QStringLiteral("Find"));
    const QString findFileTypes = QStringLiteral("Find (type e.g. mp3 and press return)");
    EXPECT_EQ(signatures.findFTSearchField->text(), findFileTypes);
    EXPECT_EQ(signatures.findFTSearchField->title(), findFileTypes);
    // The stepper starts disabled, which is why the test of its action enables it first.
    EXPECT_FALSE(signatures.stepperFT->isEnabled());
    EXPECT_TRUE(signatures.stepperFT->wrapping());
    EXPECT_FALSE(signatures.rawSearchCheckBox->isChecked());

    for (QPushButton* waiting : {tree.markAllButton, tree.unmarkAllButton, tree.prevButton, tree.nextButton,
             tree.previewButton, signatures.buttonSigLoadFileTypes})
        EXPECT_FALSE(waiting->isEnabled()) << waiting->objectName().toStdString();
    // This button is hidden as well as disabled, so enabling it alone would not bring it into
    // view.
    EXPECT_TRUE(signatures.buttonSigLoadFileTypes->isHidden());
    EXPECT_EQ(window->previewWindow()->previewMovie->aspectRatioMode(), Qt::KeepAspectRatio);
    EXPECT_EQ(window->drivesListScreen()->textFieldHeadingDriveListTab->textInteractionFlags(), Qt::NoTextInteraction);

    EXPECT_EQ(controller->initialWindowSize, window->size());
    // geometry() leaves out the title bar and borders, so initialWindowFrame is expected to hold
    // the inner rectangle, not frameGeometry().
    EXPECT_EQ(controller->initialWindowFrame, window->geometry());
    QScreen* screen = QGuiApplication::primaryScreen();
    // ASSERT ends the test here when there is no screen, as the next line dereferences the
    // pointer.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window->previewWindow()->pos(), InterfaceSetUp::previewWindowTopLeft(screen->availableGeometry()));
    EXPECT_FALSE(window->previewWindow()->isVisible()) << "placed, not shown";
}

TEST(InterfaceSetUp, ThePreviewWindowStandsInTheTopLeftCornerOfTheScreen)
{
    // The position is the area's left edge plus 5 and its top edge plus 6: 0 + 5 and 25 + 6 give
    // (5, 31). Without a screen the same offsets count from (0, 0).
    EXPECT_EQ(InterfaceSetUp::previewWindowTopLeft(QRect(0, 25, 1440, 875)), QPoint(5, 31));
    EXPECT_EQ(InterfaceSetUp::previewWindowTopLeft(QRect(1920, 0, 1280, 1024)), QPoint(1925, 6))
        << "on a screen to the right of another";
    EXPECT_EQ(InterfaceSetUp::previewWindowTopLeft(std::nullopt), QPoint(5, 6)) << "without a screen";
}

TEST_F(AppTest, TheFindFieldsStepperAndTreeRunTheirActions)
{
    TreeScreen& tree = *window->treeScreen();
    SignaturesScreen& signatures = *window->signaturesScreen();
    QTest::keyClick(tree.findField, Qt::Key_Return);
    QTest::keyClick(signatures.findFTSearchField, Qt::Key_Return);
    signatures.stepperFT->setEnabled(true);
    // Three values with wrapping on leave room for a step from any of them, so stepUp is sure to
    // change the value.
    signatures.stepperFT->setRange(0, 2);
    signatures.stepperFT->stepUp();

    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("file1.jpg")));
    tree.outlineViewData->setModel(&model);
    window->showScreen(Screens::Tree);
    // The view has to be shown and laid out before the row's rectangle is read, and the click
    // below needs a window that can receive it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWidget* viewport = tree.outlineViewData->viewport();
    // visualRect answers in viewport coordinates, but the click is sent to the window, so the
    // point is translated first.
    QPoint row = viewport->mapTo(window.get(), tree.outlineViewData->visualRect(model.index(0, 0)).center());
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, row);
    // The model is a local object, so it is taken off the view while it still exists; the view
    // outlives this body.
    tree.outlineViewData->setModel(nullptr);

    // Compares the whole record, so an additional call, a missing one or a different order fails.
    // Nothing clears the record first, which means the set-up itself must leave it empty.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"find", "findFileTypes", "stepperFTClicked", "preview:"}));
}

TEST_F(AppTest, TheArrangementButtonsTakeADoubleClickAsOneClick)
{
    window->showScreen(Screens::Tree);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TreeScreen& tree = *window->treeScreen();
    for (QPushButton* toggle : {tree.buttonTreeFileTypesToggle, tree.buttonTreeShowDeleted}) {
        // The count starts afresh for each button. A plain QPushButton would reach 2 here, since
        // Qt treats the second press of a double click as another press.
        int clicks = 0;
        QObject::connect(toggle, &QPushButton::clicked, [&] { ++clicks; });
        // Sent to the window rather than to the button, so Qt finds the target and recognises the
        // double click as it would for a real mouse.
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
            toggle->mapTo(window.get(), toggle->rect().center()));
        EXPECT_EQ(clicks, 1) << toggle->objectName().toStdString();
    }
}

TEST_F(AppTest, TheSignatureScreenKnowsItsButtonsByBothNames)
{
    SignaturesScreen& signatures = *window->signaturesScreen();
    // Pointers are compared, so both names must lead to the same widget; two buttons that merely
    // look alike would fail.
    EXPECT_EQ(signatures.buttonSigSelNext, signatures.nextButtonSigTab);
    EXPECT_EQ(signatures.buttonSigRemoveFileType, signatures.buttonRemoveFileType);
}
