/*
 * Drives the controller's two ways of ending the program, the quit command and the closing of the
 * main window, through one table of situations. Each row is arranged on the fixture, one entry
 * point is called, and the alert shown and the number of recorded terminateApp calls are compared
 * with the row. Where the answer starts a save, the save is then ended from another thread and the
 * calls are counted again. Counting before and after tells a quit at once from one that waits for
 * the save. A last test closes real windows without the table.
 */
#include "AppGlobals.h"
#include "AppTest.h"
#include "ScreenIdentifiers.h"
#include "Volume.h"

#include <QWidget>

#include <algorithm>
#include <thread>

namespace {

// Any non-null root: the quit rules only ask whether a tree exists.
NewDir* someTree()
{
    // One byte stands behind the address, so nothing may read through the pointer; static storage
    // keeps it valid after the function returns.
    static char storage;
    return reinterpret_cast<NewDir*>(&storage);
}

enum class Session { NoVolume, NoTree, Saved, Unsaved };
enum class SaveEnds { NotStarted, Saved, Cancelled };

struct QuitCase {
    const char* name;
    const char* screen;
    bool scanRunning;
    bool sessionBusy;
    Session session;
    int answer;            // to the save question, when it is asked
    SaveEnds saveEnds;
    const char* alertTitle; // "" for none
    // In the closing test this is the expected return value of windowShouldClose, and no
    // terminateApp call goes with it.
    bool quitsAtOnce;
    bool quitsAfterSave;
};

// The answer is the index of the button pressed: 0 is Yes, 1 No, 2 Cancel. Rows that expect no
// question carry 0 as a filler.
const QuitCase kQuitCases[] = {
    {"a scan runs", Screens::Progress, true, false, Session::NoVolume, 0, SaveEnds::NotStarted, "Scan running", false, false},
    {"idle on another screen", Screens::DrivesList, false, false, Session::Unsaved, 0, SaveEnds::NotStarted, "", true, false},
    {"a session is being saved", Screens::Tree, false, true, Session::Unsaved, 0, SaveEnds::NotStarted, "Process Running", false, false},
    {"tree without a volume", Screens::Tree, false, false, Session::NoVolume, 0, SaveEnds::NotStarted, "", true, false},
    {"volume without a tree", Screens::Tree, false, false, Session::NoTree, 0, SaveEnds::NotStarted, "", true, false},
    {"saved session", Screens::Tree, false, false, Session::Saved, 0, SaveEnds::NotStarted, "", true, false},
    {"Yes, then the save succeeds", Screens::Tree, false, false, Session::Unsaved, 0, SaveEnds::Saved,
        "Do you want to save recovery session?", false, true},
    {"Yes, then the save panel is cancelled", Screens::Tree, false, false, Session::Unsaved, 0, SaveEnds::Cancelled,
        "Do you want to save recovery session?", false, false},
    {"No", Screens::Tree, false, false, Session::Unsaved, 1, SaveEnds::NotStarted, "Do you want to save recovery session?", true, false},
    {"Cancel", Screens::Tree, false, false, Session::Unsaved, 2, SaveEnds::NotStarted, "Do you want to save recovery session?", false, false},
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class Quit : public AppTest, public ::testing::WithParamInterface<QuitCase> {
protected:
    void arrange(const QuitCase& c)
    {
        window->showScreen(c.screen);
        scanIsRunning = c.scanRunning;
        controller->scanInfoOrSavingNotProcessing = !c.sessionBusy;
        if (c.session != Session::NoVolume) {
            controller->selectedVolume = std::make_shared<Volume>();
            controller->selectedVolume->dirRoot = c.session == Session::NoTree ? nullptr : someTree();
            controller->selectedVolume->scanInfoSaved = c.session == Session::Saved;
        }
        alerts.script({c.answer});
    }
    int terminations() const
    {
        return static_cast<int>(std::count(controller->calls.begin(), controller->calls.end(), "terminateApp"));
    }
    void endSave(const QuitCase& c)
    {
        if (c.saveEnds == SaveEnds::NotStarted)
            return;
        // A failed assertion leaves only this helper, so the caller still makes its last count.
        ASSERT_TRUE(controller->pendingSave) << "Yes starts the session save";
        controller->selectedVolume->scanInfoSaved = c.saveEnds == SaveEnds::Saved;
        // The save ends on its own thread.
        std::thread([done = controller->pendingSave] { done(); }).join();
        // After a successful save the quit has up to 10000 to arrive. A cancelled save should
        // bring none, so the condition stays false and the wait runs out at 100.
        pumpUntil([&] { return terminations() > 0; }, c.saveEnds == SaveEnds::Saved ? 10000 : 100);
    }
};

TEST_P(Quit, QuitCommand)
{
    const QuitCase& c = GetParam();
    arrange(c);
    controller->terminateApplication();
    ASSERT_EQ(alerts.shown.size(), *c.alertTitle ? 1u : 0u);
    if (*c.alertTitle) {
        EXPECT_EQ(alerts.shown[0].title, c.alertTitle);
    }
    if (std::string(c.alertTitle) == "Do you want to save recovery session?") {
        EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    }
    EXPECT_EQ(terminations(), c.quitsAtOnce ? 1 : 0);
    endSave(c);
    // The total must not grow for rows that quit at once; it goes from 0 to 1 only where the save
    // succeeded.
    EXPECT_EQ(terminations(), (c.quitsAtOnce || c.quitsAfterSave) ? 1 : 0);
}

TEST_P(Quit, ClosingTheMainWindow)
{
    const QuitCase& c = GetParam();
    arrange(c);
    EXPECT_EQ(controller->windowShouldClose(window.get()), c.quitsAtOnce);
    EXPECT_EQ(alerts.shown.size(), *c.alertTitle ? 1u : 0u);
    EXPECT_EQ(terminations(), 0) << "the window closes first; its closing ends the program";
    endSave(c);
    // Rows that close at once count 0 here, because the handler is called directly and no window
    // really closes.
    EXPECT_EQ(terminations(), c.quitsAfterSave ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Quit, ::testing::ValuesIn(kQuitCases), [](const auto& info) {
    // GoogleTest takes only letters, digits and underscores here, so "Yes, then the save succeeds"
    // becomes Yes__then_the_save_succeeds.
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST_F(AppTest, ClosingTheMainWindowEndsTheProgramOtherWindowsStay)
{
    QWidget other;
    EXPECT_FALSE(controller->windowShouldClose(&other));
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"previewClose:", "terminateApp"}));
    scanIsRunning = true;
    window->show();
    EXPECT_FALSE(window->close()) << "refused while a scan runs";
    EXPECT_TRUE(window->isVisible());
}
