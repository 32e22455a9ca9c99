/*
 * Sends the controller the messages that scan threads send and checks what reaches the alerts,
 * widgets and screens. A message is either a command struct, whose unset keys leave the widget
 * alone, or a keyed record, where a missing key can also blank a field. Some tests call the
 * handler directly on the main thread; others go through a worker, whose call runs only while the
 * main thread pumps events. The outcome is read from the widgets, from the lists that the fixture
 * and its controller keep, and from the global scanIsRunning, which tests set before a record that
 * ends a scan.
 */
#include "AlertRequest.h"
#include "AppGlobals.h"
#include "AppTest.h"
#include "ButtonCommand.h"
#include "PTScanProgressScreen.h"
#include "ProgressIndicator.h"
#include "ProgressIndicatorCommand.h"
#include "ProgressScreen.h"
#include "ScreenIdentifiers.h"
#include "SheetCommand.h"
#include "StartThread.h"
#include "TextFieldCommand.h"
#include "TreeArrangements.h"
#include "Volume.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <map>
#include <thread>

namespace {

// A button with the two slots of the hover buttons.
class HoverButtonDouble : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    // Both members start at values a plain construction leaves, so a change proves that a command
    // reached the slot.
    bool alternateImages = false;
    int resets = 0;
public slots:
    void setAlternateImagesState(bool state) { alternateImages = state; }
    // Counts instead of setting a flag, so that a reset sent twice would show up as well.
    void resetButton() { ++resets; }
};

// Runs fn on a worker thread that reaches the controller the way scan threads do, and pumps
// the main thread until the worker is through.
void fromWorker(std::function<void(ControllerServices&)> fn)
{
    // The flag is shared with the worker rather than borrowed: if the wait below times out, this
    // function returns while the worker may still have to write to it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    StartThread([fn, done] {
        ControllerServices::perform(fn, true);
        *done = true;
    });
    // The main thread has to pump here, because the worker waits for fn to be run on it. A failed
    // assertion leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(pumpUntil([&] { return done->load(); }));
}

// The value stored under keys that act as switches, and the leading element of an alert's argument
// array.
Value yes()
{
    return Value::boolean(true);
}

} // namespace

using Messages = AppTest;

TEST_F(Messages, AlertRequestsWithOneTwoOrThreeButtonsAndUpToThreeArguments)
{
    // The arguments proper start at index 1, behind a boolean. An empty list therefore still gives
    // an array of one element, and four arguments give five.
    auto args = [](std::vector<Value> values) {
        auto a = Array::make({yes()});
        for (auto& v : values)
            a->addObject(v);
        return a;
    };
    // A request is title, message, one to three button titles, then the argument array. The
    // unsigned case is 2^64 - 1, which would print as -1 if it passed through a signed type. With
    // no arguments the message is not formatted at all, so "100%%" and "%@" stay as written. More
    // than three arguments, or a last element that is not an array, means no alert.
    struct Case {
        ArrayRef request;
        bool shown;
        std::string text;
        std::vector<std::string> buttons;
    } cases[] = {
        {Array::make({"! Could not open drive", "A valid fileDesc could not be obtained for drive: %@", "OK",
             args({"/dev/sdb"})}),
            true, "A valid fileDesc could not be obtained for drive: /dev/sdb", {"OK"}},
        {Array::make({"Title", "%@ and %@", "Yes", "No", args({"one", Value::integer(2)})}), true, "one and 2",
            {"Yes", "No"}},
        {Array::make({"Title", "%@/%@/%@", "Save", "Cancel", "Don't Save",
             args({"a", Value::unsignedInteger(18446744073709551615ull), Value::real(0.5)})}),
            true, "a/18446744073709551615/0.5", {"Save", "Cancel", "Don't Save"}},
        {Array::make({"Title", "100%% of %@ as it stands", "OK", args({})}), true, "100%% of %@ as it stands", {"OK"}},
        {Array::make({"Title", "%@", "OK", args({"1", "2", "3", "4"})}), false, "", {}},
        {Array::make({"Title", "message", "OK"}), false, "", {}},
        {Array::make({"Title", "message", "OK", "not the arguments"}), false, "", {}},
    };
    for (const auto& c : cases) {
        alerts.shown.clear();
        // The request is captured by value, so the worker holds its own reference to the array.
        fromWorker([request = c.request](ControllerServices& s) { s.runAlertPanel(request); });
        // Stops the test on a wrong count, since the checks below index the first alert.
        ASSERT_EQ(alerts.shown.size(), c.shown ? 1u : 0u) << c.request->count() << " elements";
        if (!c.shown)
            continue;
        EXPECT_EQ(alerts.shown[0].title, c.request->objectAtIndex(0).string());
        EXPECT_EQ(alerts.shown[0].text, c.text);
        EXPECT_EQ(alerts.shown[0].buttons, c.buttons);
    }
}

TEST_F(Messages, ButtonCommandsApplyTheirKeysInOrder)
{
    HoverButtonDouble button(QStringLiteral("Next"));
    // A command without a button has to be accepted and do nothing.
    controller->updateButton({});
    controller->updateButton({.button = &button, .setEnabled = false, .setHidden = true});
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.isHidden());
    // Reverses the state left by the first command, so enabling and showing are seen as real
    // changes and not as defaults.
    controller->updateButton({.button = &button, .setEnabled = true, .setHidden = false, .setTitle = "Recover",
        .setImage = QIcon(), .setAlternateImagesState = true, .resetButton = true});
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(button.text(), QStringLiteral("Recover"));
    EXPECT_TRUE(button.alternateImages);
    // The first command left resetButton unset, so exactly one reset is expected after two
    // commands.
    EXPECT_EQ(button.resets, 1);

    QPushButton plain(QStringLiteral("Back"));
    // QPushButton has neither of the two slots; the command must still go through without touching
    // the text.
    controller->updateButton({.button = &plain, .setAlternateImagesState = true, .resetButton = true});
    EXPECT_EQ(plain.text(), QStringLiteral("Back")) << "a plain button ignores the hover keys";
}

TEST_F(Messages, TextFieldCommandsNeedBothKeys)
{
    QLabel label(QStringLiteral("old"));
    QLineEdit edit(QStringLiteral("old"));
    // Each of these two commands lacks one half, the string or the field, and the label must keep
    // its text.
    controller->updateTextField({.textField = &label});
    controller->updateTextField({.string = "new"});
    EXPECT_EQ(label.text(), QStringLiteral("old"));
    fromWorker([&](ControllerServices&) { controller->updateTextField({&label, "0:00:00:07"}); });
    // An empty string counts as a given key: it clears the field, unlike the missing string above.
    controller->updateTextField({&edit, ""});
    EXPECT_EQ(label.text(), QStringLiteral("0:00:00:07"));
    EXPECT_EQ(edit.text(), QString());
}

TEST_F(Messages, SheetsAreWindowModalAndGoneWhenEnded)
{
    window->show();
    // The sheet becomes a child of the window but lives on the stack. It is destroyed at the end
    // of the test body, before the fixture's window, and so leaves its parent's list in time not
    // to be deleted twice.
    QDialog sheet;
    SheetCommand command{&sheet, window.get()};
    fromWorker([&](ControllerServices&) { controller->beginSheetWindowWithContextInfoAndOthers(command); });
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), window.get());
    // The worker's call returns only after the handler has run, so the sheet's state can be
    // checked at once, without more pumping.
    fromWorker([&](ControllerServices&) { controller->endSheetWindow(command); });
    EXPECT_FALSE(sheet.isVisible()) << "the waiting worker finds the sheet gone";
    EXPECT_EQ(controller->calls, std::vector<std::string>{"sheetDidEnd: window loading drives ended"});

    // The plain pair is called on the main thread and returns at once; the count of calls must
    // stay at the one entry made by the sheet above.
    controller->beginSheetWindow(command);
    EXPECT_TRUE(sheet.isVisible());
    controller->endSheetWindow(command);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(controller->calls.size(), 1u) << "a plain sheet has no delegate";
}

TEST_F(Messages, ProgressIndicatorCommandsApplyTheirKeysInOrder)
{
    ProgressIndicator bar;
    controller->updateProgressIndicator({.progressIndicator = nullptr, .setIndeterminate = false});
    // 50 is set first and 25 added to it, giving 75 of 200. That is three eighths of the range,
    // which the check on the widget's own integer position repeats in its own scale.
    controller->updateProgressIndicator({.progressIndicator = &bar, .setIndeterminate = false, .animation = true,
        .minValue = 0.0, .maxValue = 200.0, .doubleValue = 50.0, .incrementBy = 25.0});
    EXPECT_FALSE(bar.isIndeterminate());
    EXPECT_TRUE(bar.isAnimating());
    EXPECT_DOUBLE_EQ(bar.doubleValue(), 75.0) << "the increment comes after the value";
    EXPECT_EQ(bar.value(), bar.maximum() * 3 / 8);
    controller->updateProgressIndicator({.progressIndicator = &bar, .setIndeterminate = true, .animation = false});
    EXPECT_TRUE(bar.isIndeterminate());
    EXPECT_FALSE(bar.isAnimating());
}

namespace {

// Takes all the text fields by a short name, so that a case can list only those it expects to
// change.
std::map<std::string, QString> progressFields(const ProgressScreen& s)
{
    return {{"time", s.timeRemainingTextFieldForTree->text()}, {"percent", s.textFieldPercentDone->text()},
        {"size", s.textFieldSizeDone->text()}, {"status", s.textFieldStatus->text()},
        {"entries", s.textFieldEntries->text()}, {"folders", s.textFieldFolders->text()},
        {"files", s.textFieldFiles->text()}, {"data", s.textFieldData->text()}};
}

} // namespace

TEST_F(Messages, ProgressRecordsFillTheProgressScreen)
{
    // Time, percent and size are rewritten by every record: without their keys they become empty,
    // or a single space for the size. The other fields keep their text. Units are decimal, so
    // 1500000 is 1.50 MB, while 999999 is still below a million and rounds to 1000.00 KB. A size
    // needs both of its keys.
    struct Case {
        const char* name;
        DictRef update;
        std::map<std::string, QString> changed; // the rest keep "old"
    } cases[] = {
        {"status only", Dict::make({{"Progress Status", "Searching lost files..."}}),
            {{"time", ""}, {"percent", ""}, {"size", " "},
                {"status", "Searching for deleted files from Disk - Searching lost files..."}}},
        {"default status", Dict::make({{"Progress Status", "default"}}),
            {{"time", ""}, {"percent", ""}, {"size", " "}, {"status", "Searching for deleted files from Disk"}}},
        {"sizes", Dict::make({{"Size Done", Value::unsignedInteger(1500000)}, {"Total Size", Value::unsignedInteger(2000000000)}}),
            {{"time", ""}, {"percent", ""}, {"size", "Completed: 1.50 MB / 2.00 GB"}}},
        {"size zero", Dict::make({{"Size Done", Value::unsignedInteger(0)}, {"Total Size", Value::unsignedInteger(999999)}}),
            {{"time", ""}, {"percent", ""}, {"size", "Completed: 0.00 KB / 1000.00 KB"}}},
        {"one size only", Dict::make({{"Size Done", Value::unsignedInteger(5)}}),
            {{"time", ""}, {"percent", ""}, {"size", " "}}},
        {"time and percent", Dict::make({{"TimeRemaining", "0:00:10:00"}, {"Percent Done", Value::integer(45)}}),
            {{"time", "0:00:10:00"}, {"percent", "Overall Progress: 45%"}, {"size", " "}}},
        {"counts", Dict::make({{"Entries Found", Value::unsignedInteger(12)}, {"Folders", Value::unsignedInteger(3)},
                       {"Files", Value::unsignedInteger(9)}, {"Data", Value::unsignedInteger(0)}}),
            {{"time", ""}, {"percent", ""}, {"size", " "}, {"entries", "12"}, {"folders", "3"}, {"files", "9"},
                {"data", "0.00 KB"}}},
        {"data in GB", Dict::make({{"Data", Value::unsignedInteger(1000000000)}}),
            {{"time", ""}, {"percent", ""}, {"size", " "}, {"data", "1.00 GB"}}},
    };
    ProgressScreen& screen = *window->progressScreen();
    // The status line is this text, then " - " and the record's own status; the status "default"
    // shows this text alone.
    controller->mainScanStatus = "Searching for deleted files from Disk";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, so that a field left alone can be told from one that was
        // blanked.
        for (QLabel* field : {screen.timeRemainingTextFieldForTree, screen.textFieldPercentDone, screen.textFieldSizeDone,
                 screen.textFieldStatus, screen.textFieldEntries, screen.textFieldFolders, screen.textFieldFiles,
                 screen.textFieldData})
            field->setText(QStringLiteral("old"));
        controller->updateProgress(c.update);
        for (const auto& [field, text] : progressFields(screen)) {
            auto it = c.changed.find(field);
            EXPECT_EQ(text.toStdString(), (it == c.changed.end() ? QStringLiteral("old") : it->second).toStdString())
                << field;
        }
    }
}

TEST_F(Messages, ProgressRecordsDriveTheBarInKeyOrder)
{
    ProgressIndicator& bar = *window->progressScreen()->progress;
    controller->updateProgress(Dict::make({{"Progress Type", Value::integer(0)}, {"Start Animation", yes()}}));
    EXPECT_TRUE(bar.isIndeterminate());
    EXPECT_TRUE(bar.isAnimating());
    // Neither key order nor a repeated start matters to the outcome checked here: the bar ends up
    // stopped and keeps its indeterminate look from the record before.
    controller->updateProgress(Dict::make({{"Progress Type", Value::integer(7)}, {"Start Animation", yes()},
        {"Stop Animation", yes()}}));
    EXPECT_TRUE(bar.isIndeterminate()) << "an unknown type changes nothing";
    EXPECT_FALSE(bar.isAnimating()) << "stop comes after start";
    // Here 25 is added before the value is set, so the bar ends at 50, where the indicator command
    // with the same numbers ends at 75.
    controller->updateProgress(Dict::make({{"Progress Type", Value::integer(1)}, {"BarIncrement", Value::unsignedInteger(25)},
        {"BarMinValue", Value::unsignedInteger(0)}, {"BarMaxValue", Value::unsignedInteger(200)},
        {"BarDoubleValue", Value::unsignedInteger(50)}}));
    EXPECT_FALSE(bar.isIndeterminate());
    EXPECT_DOUBLE_EQ(bar.maxValue(), 200.0);
    EXPECT_DOUBLE_EQ(bar.doubleValue(), 50.0) << "the value is set after the increment";
    // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216. The sum also passes
    // the maximum of 200, so the stored value is not clamped to the range.
    controller->updateProgress(Dict::make({{"BarIncrement", Value::unsignedInteger(16777217)}}));
    EXPECT_DOUBLE_EQ(bar.doubleValue(), 50.0 + 16777216.0) << "the increment goes through single precision";
}

TEST_F(Messages, TreeCompleteIsSentWithoutWaitingAndShowsTheTree)
{
    // Static, because the controller and its volume still point at this node when the fixture is
    // torn down after the test body.
    static NewDir rootStorage{};
    rootStorage.fileType = kNewDirFolder;
    NewDir* root = &rootStorage;
    controller->selectedVolume = std::make_shared<Volume>();
    controller->selectedVolume->dirRoot = root;
    // Holding the old views keeps their address in use, so the later comparison cannot be fooled
    // by new views allocated in the same place.
    std::shared_ptr<const TreeArrangements> views = controller->treeViews();
    window->progressScreen()->scanningProgressIndicator->startAnimation();
    window->showScreen(Screens::Progress);
    scanIsRunning = true;

    std::atomic<bool> workerDone{false};
    StartThread([&] {
        auto dataUpdate = Dict::make({{"Progress Status", "Done"}, {"Tree Complete", yes()}});
        // The send below does not wait, and the key is removed from the original right after it.
        // The handler runs later and would miss the key if it were given the original record.
        auto copy = std::make_shared<Dict>(*dataUpdate);
        ControllerServices::perform([copy](ControllerServices& c) { c.updateProgress(copy); }, false);
        dataUpdate->removeObjectForKey("Tree Complete");
        // The last use of the test's local flag by the worker; the loop below does not go on
        // before it.
        workerDone = true;
    });
    while (!workerDone) // the main thread is not pumped: a waiting send would never return
        std::this_thread::yield();
    // The message is still queued at this point, as nothing has pumped the main thread since it
    // was sent.
    EXPECT_TRUE(controller->progressRecords.empty());

    ASSERT_TRUE(pumpUntil([&] { return window->currentScreen() == Screens::Tree; }));
    ASSERT_EQ(controller->progressRecords.size(), 1u);
    EXPECT_TRUE(controller->progressRecords[0].contains("Tree Complete")) << "the handler saw the copy";
    EXPECT_FALSE(scanIsRunning);
    EXPECT_EQ(controller->dirRootTemp, root);
    EXPECT_NE(controller->treeViews(), views) << "the views start afresh";
    EXPECT_EQ(controller->dirRootFileTypes(), nullptr);
    EXPECT_EQ(controller->dirRootDeleted(), nullptr);
    EXPECT_EQ(controller->dirRootFileTypesDeleted(), nullptr);
    EXPECT_FALSE(window->progressScreen()->scanningProgressIndicator->isAnimating());
    EXPECT_TRUE(controller->stopElapsedTimeThread());
}

TEST_F(Messages, VolumeSearchRecordsFillTheSearchScreen)
{
    PTScanProgressScreen& s = *window->ptScanProgressScreen();
    for (QLabel* field : {s.pleaseWaitForValidatingVolumeTextField, s.textFieldETAValidityScan, s.textFieldETAScanForVolumes})
        field->setText(QStringLiteral("old"));
    // The sub-task's label and time are blanked when the record has no time for them, while the
    // overall time stays.
    controller->updateVolumeScanProgress(Dict::make({{"Start Animation", yes()}}));
    EXPECT_EQ(s.pleaseWaitForValidatingVolumeTextField->text(), QString());
    EXPECT_EQ(s.textFieldETAValidityScan->text(), QString());
    EXPECT_EQ(s.textFieldETAScanForVolumes->text(), QStringLiteral("old")) << "no TimeRemaining keeps the text";
    EXPECT_TRUE(s.progressIndicatorScanForVolumesValidityScan->isAnimating());

    // The sub-task's time brings its fixed label with it, and the status text shows up in neither.
    // The value 40 goes to the overall bar, not to the validity bar that was animated.
    controller->updateVolumeScanProgress(Dict::make({{"Stop Animation", yes()}, {"Progress Status", "ignored"},
        {"Time Remaining For SubTask", "0:00:00:05"}, {"Volumes Found", yes()}, {"BarMaxValue", Value::integer(100)},
        {"BarDoubleValue", Value::integer(40)}, {"TimeRemaining", "0:00:01:00"}}));
    EXPECT_FALSE(s.progressIndicatorScanForVolumesValidityScan->isAnimating());
    EXPECT_EQ(s.pleaseWaitForValidatingVolumeTextField->text(), QStringLiteral("Time Remaining (Sub Task):"));
    EXPECT_EQ(s.textFieldETAValidityScan->text(), QStringLiteral("0:00:00:05"));
    EXPECT_EQ(s.textFieldETAScanForVolumes->text(), QStringLiteral("0:00:01:00"));
    EXPECT_DOUBLE_EQ(s.progressIndicatorScanForVolumes->doubleValue(), 40.0);

    scanIsRunning = true;
    // Called directly on the main thread, so the flag and the screen have changed by the time it
    // returns.
    controller->updateVolumeScanProgress(Dict::make({{"Scan Complete", yes()}}));
    EXPECT_FALSE(scanIsRunning);
    EXPECT_EQ(window->currentScreen(), Screens::PTScanList);
    EXPECT_TRUE(controller->stopElapsedTimeThread());
}

#include "MessageHandlersTest.moc"
