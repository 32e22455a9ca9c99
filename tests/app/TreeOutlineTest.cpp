/*
 * Checks the outline through the visible widgets and through the nodes behind them. A case hands a
 * small tree to the controller, clicks or selects rows in the view, then reads back node marks,
 * check states, the totals label and the button states. SetUp shows the window before a test body
 * runs, and showTheTree must come before any click on a node. Alerts gather in a list, so a test
 * can tell a refusal from a change that went through.
 */
#include "AppTest.h"
#include "CheckBoxClick.h"
#include "ScreenIdentifiers.h"
#include "ShownTree.h"
#include "TreeOutlineModel.h"
#include "Volume.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The controller showing a scan's tree in the tree screen's outline.
class TreeOutline : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        window->show();
        // A fatal failure in SetUp keeps the test body from running, so no click is tried on a
        // window that never appeared.
        ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
    }
    void showTheTree()
    {
        controller->selectedVolume = std::make_shared<Volume>();
        // The volume and the controller get the same root, and the outline needs both: with either
        // one null it goes back to the placeholder.
        controller->selectedVolume->dirRoot = tree.root.get();
        controller->dirRootTemp = tree.root.get();
        controller->showTree();
        // Emptied so that later checks on the list see only what the test's own actions raise.
        alerts.shown.clear(); // the scan-completed alert
    }
    QTreeView& outline() const { return *window->treeScreen()->outlineViewData; }
    QModelIndex indexOf(NewDir* node, int column = TreeOutlineModel::Files) const
    {
        // Looked up afresh on each call, so no index is held across a reload of the model.
        return controller->outlineModel().indexOf(node->viewHelper, column);
    }
    void clickMark(NewDir* node) { clickCheckBox(outline(), indexOf(node, TreeOutlineModel::Mark)); }
    Qt::CheckState shownMark(NewDir* node) const
    {
        // An invalid QVariant converts to 0, which is Qt::Unchecked, so a missing check state
        // reads the same as an unmarked row.
        return static_cast<Qt::CheckState>(indexOf(node, TreeOutlineModel::Mark).data(Qt::CheckStateRole).toInt());
    }
    QString markedText() const { return window->treeScreen()->textFieldMarkedData->text(); }
    bool saveEnabled() const { return window->treeScreen()->saveButton->isEnabled(); }

    // GoogleTest builds a new fixture for each test, so marks set in one test don't carry over to
    // the next.
    ShownTree tree;
};

} // namespace

TEST_F(TreeOutline, ShowsThePlaceholderUntilATreeIsShown)
{
    EXPECT_EQ(outline().model(), &controller->outlineModel());
    ASSERT_EQ(outline().model()->rowCount(), 1);
    EXPECT_EQ(outline().model()->index(0, 0).data().toString(), QStringLiteral("Loading..."));
    for (int column = 0; column < TreeOutlineModel::ColumnCount; ++column)
        EXPECT_EQ(outline().model()->headerData(column, Qt::Horizontal).toString(),
            TreeOutlineModel::identifier(column));

    controller->selectedVolume = std::make_shared<Volume>();
    controller->dirRootTemp = tree.root.get();
    controller->reloadOutlineData();
    EXPECT_TRUE(controller->outlineModel().showsPlaceholder()) << "a volume without a tree shows none";
}

TEST_F(TreeOutline, ShowsTheTreeExpandedAtItsRootAndBackToThePlaceholder)
{
    showTheTree();
    EXPECT_EQ(window->currentScreen(), Screens::Tree);
    EXPECT_EQ(controller->dirRootHelper(), tree.root->viewHelper);
    EXPECT_EQ(outline().model()->index(0, 0).data().toString(), QStringLiteral("Root"));
    EXPECT_TRUE(outline().isExpanded(indexOf(tree.root.get())));
    EXPECT_EQ(markedText(), QStringLiteral("0 KB in 0 Files"));

    // The volume still has its dirRoot here; clearing dirRootTemp alone must bring the placeholder
    // back.
    controller->dirRootTemp = nullptr;
    controller->reloadOutlineData();
    EXPECT_EQ(outline().model()->index(0, 0).data().toString(), QStringLiteral("Loading..."));
}

TEST_F(TreeOutline, AClickMarksAndUnmarksWithTheTotalsAndTheSaveButton)
{
    showTheTree();
    // A QTreeView lays out no row under a collapsed parent, so documents is opened before report
    // inside it is clicked.
    outline().expand(indexOf(tree.documents));
    clickMark(tree.report);
    EXPECT_EQ(tree.report->selected, 1);
    // selected is 1 for a partly marked folder too; only the check state tells partial from full.
    EXPECT_EQ(tree.documents->selected, 1);
    EXPECT_EQ(tree.root->selected, 1);
    EXPECT_EQ(shownMark(tree.documents), Qt::PartiallyChecked);
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(markedText(), QStringLiteral("1.50 MB in 1 Files"));

    clickMark(tree.documents); // partly marked: the click marks the rest
    EXPECT_EQ(shownMark(tree.documents), Qt::Checked);
    // The count goes from 1 to 2 while the size text stays, since the second file adds too little
    // to show at two decimals.
    EXPECT_EQ(markedText(), QStringLiteral("1.50 MB in 2 Files"));

    clickMark(tree.documents);
    EXPECT_EQ(tree.report->selected, 0);
    EXPECT_EQ(tree.root->selected, 0);
    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(markedText(), QStringLiteral("0 KB in 0 Files"));
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(TreeOutline, RefusesToMarkWhileASaveOrSessionRuns)
{
    showTheTree();
    // The flag is true when idle, so false stands for a running save or session.
    controller->scanInfoOrSavingNotProcessing = false;
    // Taken before the click, so the checks below compare against the state as it was and not
    // against an assumed one.
    bool saveWas = saveEnabled();
    QString markedWas = markedText();
    clickMark(tree.photos);
    // Fatal on a wrong count, because the next lines index the first alert.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Process Running");
    EXPECT_EQ(alerts.shown[0].text,
        "Can not check/uncheck while current process (Data Saving/Recovery Session Saving/Recovery Session Opening) "
        "is running. Please wait for the process to finish first.");
    EXPECT_EQ(alerts.shown[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(tree.photos->selected, 0);
    EXPECT_EQ(tree.img1->selected, 0);
    EXPECT_EQ(saveEnabled(), saveWas);
    EXPECT_EQ(markedText(), markedWas);
}

TEST_F(TreeOutline, ASelectedFileEnablesPreviewAndPreviewsWhileItsWindowIsOpen)
{
    showTheTree();
    QPushButton& previewButton = *window->treeScreen()->previewButton;
    outline().setCurrentIndex(indexOf(tree.readme));
    EXPECT_TRUE(previewButton.isEnabled());
    outline().setCurrentIndex(indexOf(tree.photos));
    EXPECT_FALSE(previewButton.isEnabled());
    EXPECT_TRUE(controller->calls.empty()) << "no preview while its window is closed";

    window->previewWindow()->show();
    ASSERT_TRUE(pumpUntil([&] { return window->previewWindow()->isVisible(); }));
    // The current row was photos, so this is a real change; setting the same index again would
    // emit no signal.
    outline().setCurrentIndex(indexOf(tree.readme));
    // Comparing the whole list also proves that the earlier selections added no call.
    EXPECT_EQ(controller->calls, std::vector<std::string>{"preview:"});
    EXPECT_EQ(indexOf(tree.readme).data(Qt::ToolTipRole).toString(), QStringLiteral("README\nPreview showing"));
    window->previewWindow()->hide();

    // clearSelection leaves the current index in place, so the button has to follow the selection
    // and not just the current row.
    outline().clearSelection();
    EXPECT_FALSE(previewButton.isEnabled());
}
