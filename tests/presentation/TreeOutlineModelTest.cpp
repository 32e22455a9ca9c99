/*
 * Tests the model that shows the tree as an outline: its rows and parents, the text and tool tips
 * of its columns, its check marks and the clicks on them. The model starts out on a placeholder
 * and shows a tree once reloadData is given the root item. Values are read from the nodes when
 * asked for, so tests change a node and simply query again. A change of which children are shown
 * must instead happen between reloadData(nullptr) and the reload with the root. Clicks leave the
 * model through its owner, which here only records them.
 */
#include "CheckController.h"
#include "InUtc.h"
#include "NewDirViewStore.h"
#include "OutlineCellValue.h"
#include "ShownTree.h"
#include "TreeOutlineModel.h"
#include "TesterComplaints.h"
#include "TreeOutlineOwner.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Answers the model from fields that a test sets, and notes each click without changing a mark.
// That lets a test tell what the model does itself from what it leaves to its owner.
class FakeOwner : public TreeOutlineOwner {
public:
    bool previewWindowIsVisible() const override { return previewVisible; }
    bool outlineRowIsSelected(const NewDirViewHelper* item) const override { return item == selected; }
    void outlineMarkClicked(NewDirViewHelper* item, bool value) override { clicks.push_back({item, value}); }

    bool previewVisible = false;
    // Null stands for no selected row, as the items asked about are real ones.
    const NewDirViewHelper* selected = nullptr;
    std::vector<std::pair<NewDirViewHelper*, bool>> clicks;
};

// The placeholder as the controller makes it.
struct Placeholder {
    Placeholder()
    {
        node->fileType = kNewDirFolder;
        NewDirStore::setFileName(std::string_view("Loading..."), node.get());
        item = std::make_unique<NewDirViewHelper>(node.get());
    }
    // Declared before item, which points at this node, so that item is destroyed first.
    Tree node{new NewDir{}};
    std::unique_ptr<NewDirViewHelper> item;
};

// The names the model shows, depth first, with each row's parent checked on the way.
std::vector<std::string> walk(const TreeOutlineModel& model, const QModelIndex& parent = {}, int depth = 0)
{
    std::vector<std::string> names;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        QModelIndex child = model.index(row, 0, parent);
        // The parent handed down is always an index in the first column, or the invalid index at
        // the top, and the model must give back exactly that.
        EXPECT_EQ(model.parent(child), parent) << "row " << row;
        EXPECT_EQ(child.row(), row);
        // Two spaces per level: report.txt at depth 2 is listed with four.
        names.push_back(std::string(depth * 2, ' ') + model.data(child).toString().toStdString());
        // The rows below follow their parent directly, so the list reads like the fully expanded
        // outline.
        for (const std::string& below : walk(model, child, depth + 1))
            names.push_back(below);
    }
    return names;
}

class Outline : public InUtc {
protected:
    void SetUp() override
    {
        InUtc::SetUp();
        // The list of complaints is static and shared by the tests, so what an earlier one left
        // must not count against this one.
        TesterComplaints::list().clear();
    }
    // Finds a node's row through its view helper, so the model must be showing the tree the node
    // belongs to.
    QModelIndex indexOf(NewDir* node, int column = TreeOutlineModel::Files) const
    {
        return model.indexOf(node->viewHelper, column);
    }

    ShownTree tree;
    Placeholder placeholder;
    FakeOwner owner;
    // Declared last because it points at the placeholder and the owner, and so is destroyed before
    // them.
    TreeOutlineModel model{placeholder.item.get(), &owner};
};

} // namespace

TEST_F(Outline, ShowsThePlaceholderAloneWhenNoTreeIsShown)
{
    TesterComplaints complaints;
    // In Warning mode the tester logs its findings and goes on instead of failing. It runs its
    // checks on construction and again on the model's signals, so the complaints must be collected
    // from before it exists and are judged at the end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_TRUE(model.showsPlaceholder());
    ASSERT_EQ(model.rowCount(), 1);
    QModelIndex top = model.index(0, 0);
    EXPECT_FALSE(model.hasChildren(top));
    EXPECT_EQ(model.rowCount(top), 0);
    auto text = [&](int column) { return model.data(model.index(0, column)).toString(); };
    EXPECT_EQ(text(TreeOutlineModel::Files), QStringLiteral("Loading..."));
    EXPECT_EQ(text(TreeOutlineModel::Size), QStringLiteral("0 KB"));
    EXPECT_EQ(text(TreeOutlineModel::ModificationDate), QStringLiteral(" - "));
    EXPECT_EQ(text(TreeOutlineModel::CreateDate), QStringLiteral(" - "));
    EXPECT_EQ(text(TreeOutlineModel::Complete), QStringLiteral("N.A."));
    QModelIndex mark = model.index(0, TreeOutlineModel::Mark);
    // The mark reads as unchecked although it can't be clicked: the state and the permission to
    // change it are separate answers.
    EXPECT_EQ(model.data(mark, Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_FALSE(model.flags(mark) & Qt::ItemIsUserCheckable) << "there is nothing to mark";
    EXPECT_FALSE(model.setData(mark, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(owner.clicks.empty());
    // front() is evaluated only when the expectation fails, which means the list has an entry.
    EXPECT_TRUE(complaints.list().empty()) << complaints.list().front();
}

TEST_F(Outline, PassesTheModelTesterThroughResetsAndArrangements)
{
    TesterComplaints complaints;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.reloadData(tree.rootItem.get());
    EXPECT_EQ(walk(model), (std::vector<std::string>{"Root", "  Documents", "    report.txt", "    notes.", "  Photos",
                               "    IMG_0001.JPG", "    IMG_0002.JPG", "    Old", "      a.jpg", "  README", "  Empty"}));
    EXPECT_TRUE(model.hasChildren(indexOf(tree.photos)));
    EXPECT_FALSE(model.hasChildren(indexOf(tree.empty)));
    EXPECT_FALSE(model.hasChildren(indexOf(tree.readme)));
    // Only an index in the first column has rows below it, so the same folder asked through its
    // Size column has none.
    EXPECT_EQ(model.rowCount(indexOf(tree.photos, TreeOutlineModel::Size)), 0) << "children hang off the first column";

    // The deleted-only arrangement, reached only through a reset away from the tree and back.
    model.reloadData(nullptr);
    ShownTree::arrange(tree.root.get(), true);
    // Parents are set again after each arrange and before the model gets the tree back, since
    // walk() compares each row's parent with the new arrangement.
    TreeViewItems::setParents(tree.root.get());
    model.reloadData(tree.rootItem.get());
    EXPECT_EQ(walk(model), (std::vector<std::string>{"Root", "  Photos", "    IMG_0001.JPG", "    IMG_0002.JPG",
                               "    Old", "      a.jpg"}));
    // Folders don't count: the three are the two images and a.jpg, while Photos and Old add
    // nothing.
    EXPECT_EQ(model.data(model.index(0, TreeOutlineModel::FilesCount)).toString(), QStringLiteral("3"))
        << "the root counts what it shows";

    model.reloadData(nullptr);
    ShownTree::arrange(tree.root.get(), false);
    TreeViewItems::setParents(tree.root.get());
    model.reloadData(tree.rootItem.get());
    // The same eleven rows as at the start, so going to the deleted-only arrangement and back
    // loses none.
    EXPECT_EQ(walk(model).size(), 11u);
    // The tester is still attached, so the change signals sent here are checked by it too.
    model.reloadMarks(tree.old->viewHelper);
    EXPECT_TRUE(complaints.list().empty()) << complaints.list().front();
}

TEST_F(Outline, TellsTheMarksOfTheItemItsChildrenAndItsAncestors)
{
    model.reloadData(tree.rootItem.get());
    // Holds the first and last index of each change signal, in the order they were sent.
    std::vector<std::pair<QModelIndex, QModelIndex>> told;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            EXPECT_EQ(roles, QList<int>{Qt::CheckStateRole});
            told.push_back({from, to});
        });
    model.reloadMarks(tree.photos->viewHelper);
    // One signal for Photos, one range from its first child to its last, and one for the root as
    // its only ancestor. The file a.jpg, two levels down, gets none.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].first, indexOf(tree.photos, TreeOutlineModel::Mark));
    EXPECT_EQ(told[1].first, indexOf(tree.img1, TreeOutlineModel::Mark));
    EXPECT_EQ(told[1].second, indexOf(tree.old, TreeOutlineModel::Mark));
    EXPECT_EQ(told[2].first, indexOf(tree.root.get(), TreeOutlineModel::Mark));
}

namespace {

// One cell to check. The node is given as a pointer to a member of ShownTree because the cases are
// built before any tree exists; each test applies it to its own tree.
struct ColumnCase {
    const char* what;
    NewDir* ShownTree::*node;
    int column;
    const char* display; // null: nothing shown
    // Must not be null, unlike display. A cell without a tool tip is written as an empty text,
    // which is what an invalid value converts to.
    const char* toolTip;
};

// Gives each case a fresh tree and model from Outline, so changes to nodes don't carry over.
class Columns : public Outline, public ::testing::WithParamInterface<ColumnCase> {};

} // namespace

TEST_P(Columns, ShowTheNodesValuesAndToolTips)
{
    const ColumnCase& c = GetParam();
    // A value other than the 0, 1 and 2 of the named cases, for complete_other. It is set in each
    // case, but only that one looks at Photos.
    tree.photos->complete = 7;
    model.reloadData(tree.rootItem.get());
    QModelIndex index = indexOf(tree.*c.node, c.column);
    QVariant display = model.data(index);
    // Null asks for an invalid value, which is stricter than an empty text.
    if (c.display)
        EXPECT_EQ(display.toString().toStdString(), c.display);
    else
        EXPECT_FALSE(display.isValid()) << display.toString().toStdString();
    EXPECT_EQ(model.data(index, Qt::ToolTipRole).toString().toStdString(), c.toolTip);
}

// The hfs and fat cases differ in form: the first pads its numbers with zeros, as in 03-07, and
// the second doesn't, as in 3-9. A missing date shows as a dash. Most tool tips repeat the cell,
// but a file's name gains a line on previewing, and the complete column spells out N.A. and gives
// a dash where the cell shows nothing. The text in what becomes part of the test's name, so it
// must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Columns,
    ::testing::Values(ColumnCase{"folder_name", &ShownTree::documents, TreeOutlineModel::Files, "Documents", "Documents"},
        ColumnCase{"folder_size", &ShownTree::documents, TreeOutlineModel::Size, "1.50 MB", "1.50 MB"},
        ColumnCase{"folder_count", &ShownTree::documents, TreeOutlineModel::FilesCount, "2", "2"},
        ColumnCase{"folder_date", &ShownTree::documents, TreeOutlineModel::ModificationDate, " - ", " - "},
        ColumnCase{"folder_mark", &ShownTree::documents, TreeOutlineModel::Mark, nullptr, ""},
        ColumnCase{"file_name", &ShownTree::report, TreeOutlineModel::Files, "report.txt",
            "report.txt\nDouble click to preview"},
        ColumnCase{"file_size", &ShownTree::report, TreeOutlineModel::Size, "1.50 MB", "1.50 MB"},
        ColumnCase{"file_count", &ShownTree::readme, TreeOutlineModel::FilesCount, "1", "1"},
        ColumnCase{"hfs_modified", &ShownTree::report, TreeOutlineModel::ModificationDate, "2009-03-07 14:05:09",
            "2009-03-07 14:05:09"},
        ColumnCase{"hfs_created", &ShownTree::report, TreeOutlineModel::CreateDate, "1904-01-01 00:00:01",
            "1904-01-01 00:00:01"},
        ColumnCase{"fat_modified", &ShownTree::notes, TreeOutlineModel::ModificationDate, "2007-3-9 8:5:10",
            "2007-3-9 8:5:10"},
        ColumnCase{"fat_created", &ShownTree::notes, TreeOutlineModel::CreateDate, " - ", " - "},
        ColumnCase{"fat_size", &ShownTree::notes, TreeOutlineModel::Size, "0.70 KB", "0.70 KB"},
        ColumnCase{"deleted_name", &ShownTree::img1, TreeOutlineModel::Files, "IMG_0001.JPG",
            "IMG_0001.JPG\nDouble click to preview"},
        ColumnCase{"complete_0", &ShownTree::img1, TreeOutlineModel::Complete, "N.A.", "Not Applicable"},
        ColumnCase{"complete_1", &ShownTree::report, TreeOutlineModel::Complete, "Good", "Good"},
        ColumnCase{"complete_2", &ShownTree::img2, TreeOutlineModel::Complete, "Bad", "Bad"},
        ColumnCase{"complete_other", &ShownTree::photos, TreeOutlineModel::Complete, nullptr, "-"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Outline, GivesTheNameCellItsFiveValues)
{
    // A helper made by hand over Photos, with a name of its own, is shown as the root. The row
    // must take its name from the helper and its count of 3 from the files below the node.
    NewDirViewHelper folder(tree.photos, true);
    folder.setFileName(QStringLiteral("JPG"));
    model.reloadData(&folder);
    auto value = model.data(model.index(0, 0), TreeOutlineModel::CellValueRole).value<OutlineCellValue>();
    EXPECT_EQ(value.kind, kNewDirFolder);
    EXPECT_EQ(value.name, QStringLiteral("JPG"));
    EXPECT_TRUE(value.deleted);
    EXPECT_TRUE(value.showCount);
    EXPECT_EQ(value.count, 3u);
    // The count joins the tool tip when the cell shows one; the plain folders of the other tests
    // have just their name.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("JPG [3]"));
    // The bundled value exists for the name column; Size answers this role with nothing.
    EXPECT_FALSE(model.data(model.index(0, TreeOutlineModel::Size), TreeOutlineModel::CellValueRole).isValid());
}

TEST_F(Outline, FileToolTipsFollowThePreviewWindow)
{
    model.reloadData(tree.rootItem.get());
    QModelIndex report = indexOf(tree.report);
    owner.previewVisible = true;
    EXPECT_EQ(model.data(report, Qt::ToolTipRole).toString(), QStringLiteral("report.txt\nSingle click to preview"));
    // The selected row counts only while the preview window is visible. It stays selected when the
    // window is hidden below, and the tip goes back to the double click.
    owner.selected = tree.report->viewHelper;
    EXPECT_EQ(model.data(report, Qt::ToolTipRole).toString(), QStringLiteral("report.txt\nPreview showing"));
    EXPECT_EQ(model.data(indexOf(tree.documents), Qt::ToolTipRole).toString(), QStringLiteral("Documents"))
        << "a folder's tool tip is its name";
    owner.previewVisible = false;
    EXPECT_EQ(model.data(report, Qt::ToolTipRole).toString(), QStringLiteral("report.txt\nDouble click to preview"));
}

TEST_F(Outline, MarkStatesComeFromTheKeptCounts)
{
    model.reloadData(tree.rootItem.get());
    // Asks the model anew each time. There is no reload between the steps, so the answers must
    // follow the nodes as they change.
    auto state = [&](NewDir* node) { return model.data(indexOf(node, TreeOutlineModel::Mark), Qt::CheckStateRole); };
    EXPECT_EQ(state(tree.photos), QVariant(Qt::Unchecked));
    // Marking one of the three files below Photos makes the folder partly checked; marking the
    // folder itself then completes it.
    CheckController(tree.img1, 1).run();
    EXPECT_EQ(state(tree.photos), QVariant(Qt::PartiallyChecked));
    EXPECT_EQ(state(tree.img1), QVariant(Qt::Checked));
    CheckController(tree.photos, 1).run();
    EXPECT_EQ(state(tree.photos), QVariant(Qt::Checked));
    // Photos is full, but Documents and README are still unmarked, so the root stays partial.
    EXPECT_EQ(state(tree.root.get()), QVariant(Qt::PartiallyChecked));
    // With no files below it there is nothing to count, so its own field decides.
    tree.empty->selected = 1;
    EXPECT_EQ(state(tree.empty), QVariant(Qt::Checked)) << "an empty folder carries its own mark";
    // The kind is changed after the reload, and both the state and the flags follow it at the next
    // query.
    tree.readme->fileType = 3;
    EXPECT_FALSE(state(tree.readme).isValid()) << "a node of another kind shows no box";
    EXPECT_FALSE(model.flags(indexOf(tree.readme, TreeOutlineModel::Mark)) & Qt::ItemIsUserCheckable);
}

TEST_F(Outline, HandsAClickInTheMarkColumnToItsOwner)
{
    model.reloadData(tree.rootItem.get());
    QModelIndex mark = indexOf(tree.report, TreeOutlineModel::Mark);
    EXPECT_TRUE(model.flags(mark) & Qt::ItemIsUserCheckable);
    // True means the click was passed on, not that the mark has changed. Checked reaches the owner
    // as true and Unchecked as false.
    EXPECT_TRUE(model.setData(mark, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(mark, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(indexOf(tree.report, TreeOutlineModel::Size), QStringLiteral("1 KB")));
    // Stops the test if a click is missing, since the lines below index into the list.
    ASSERT_EQ(owner.clicks.size(), 2u);
    EXPECT_EQ(owner.clicks[0], std::make_pair(tree.report->viewHelper, true));
    EXPECT_EQ(owner.clicks[1], std::make_pair(tree.report->viewHelper, false));
    EXPECT_EQ(tree.report->selected, 0) << "the model itself changes no mark";
}
