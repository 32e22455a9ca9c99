/*
 * Drives the signatures screen through its controller, window and outline model over copied
 * catalogue files, and checks that rows, marks, counts, buttons, the list of marked types and the
 * bytes on disk agree. Setup copies the files, shows the window and enters scan mode 0; a test
 * that has changed or damaged a file calls enter again to load it afresh. Helpers look nodes up by
 * category or extension and act on them either as a user would, with clicks and typed keys, or
 * straight through the model. The nodes they return are plain pointers into the loaded catalogue,
 * so they have to be looked up again once it is reloaded or a node is removed.
 */
#include "AppTest.h"
#include "BuiltCatalogues.h"
#include "CheckBoxClick.h"
#include "ColorGradientView.h"
#include "FixtureFiles.h"
#include "NewSigForm.h"
#include "OutlineCellSigValue.h"
#include "ScreenIdentifiers.h"
#include "Screenshots.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "SigCatalogueEditor.h"
#include "SigCatalogueGoal.h"
#include "SigCatalogueScreen.h"
#include "SigNode.h"
#include "SigOutlineModel.h"
#include "SignaturesScreen.h"
#include "TesterComplaints.h"
#include "Volume.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Goal = SigCatalogueGoal::Goal;

// The controller on the "Signatures" screen over copies of the built catalogues in the
// program folder's resources, entered for scanMode (0: Sig_FR).
class SigScreen : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        copyBuiltCatalogues(paths.resourcesFolder);
        window->show();
        // A fatal failure in setup keeps the test body from running, so clicks, edits and grabs
        // are not tried on a window that never showed.
        ASSERT_TRUE(pumpUntil([&] { return window->isVisible(); }));
        enter(0);
    }
    void TearDown() override
    {
        // A test may open this folder's mode to others to make writes fail, so the usual mode is
        // put back before the base class tears down.
        chmod(paths.resourcesFolder.c_str(), 0755);
        AppTest::TearDown();
    }

    void enter(int scanMode)
    {
        controller->scanMode = scanMode;
        controller->prepareForSignatureSearch();
    }
    std::string resource(const std::string& name) const { return paths.resourcesFolder + "/" + name; }
    std::vector<uint8_t> onDisk(Goal goal, bool backup = false) const
    {
        return FixtureFiles::readAll(resource(SigCatalogueGoal::fileName(goal, backup)));
    }
    // Decodes the file on disk, not the catalogue in memory. A failed read marks the test as
    // failed but does not stop it, and the caller still gets whatever catalogue the result holds.
    SigCatalogue readBack(Goal goal, bool backup = false) const
    {
        SigCatalogueArchive::ReadResult read = SigCatalogueArchive::read(onDisk(goal, backup));
        EXPECT_TRUE(read.ok()) << read.error;
        return read.catalogue;
    }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(resource(name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Keeps the leading text "bplist00" but follows it with just two bytes, so the file exists and
    // begins plausibly while no catalogue can be read from it.
    void damage(const std::string& name) const { writeFile(name, {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2}); }

    SignaturesScreen& screen() const { return *window->signaturesScreen(); }
    OutlineViewSigBGColor& outline() const { return *screen().outlineViewSig; }
    SigOutlineModel& model() const { return controller->sigCatalogue().outlineModel(); }
    SigCatalogueEditor& editor() const { return controller->sigCatalogueEditor(); }
    const SigCatalogue& catalogue() const { return editor().sigRootArray(); }

    // Returns null when no category has the name, which tests use to show that one was removed;
    // callers that go on to use the node rely on it being there.
    SigNode* category(const std::string& name) const
    {
        for (const auto& c : catalogue())
            if (c->category() == name)
                return c.get();
        return nullptr;
    }
    // Walks the categories in order and gives the first type with this extension, or null if there
    // is none.
    SigNode* type(const std::string& extension) const
    {
        for (const auto& c : catalogue())
            for (const auto& t : c->children())
                if (t->sig()->extension() == extension)
                    return t.get();
        return nullptr;
    }
    // Counted from the catalogue in memory, so expected totals follow types being added or removed
    // and need no fixed number.
    int typeCount() const
    {
        int count = 0;
        for (const auto& c : catalogue())
            count += static_cast<int>(c->children().size());
        return count;
    }

    QModelIndex indexOf(const SigNode* node, int column = SigOutlineModel::FileTypes) const
    {
        return model().indexOf(node, column);
    }
    // Asks the model as the view does, so a category's mixed state is seen too. An invalid index
    // yields an empty value, which converts to 0 and reads as Unchecked, so an expected Unchecked
    // alone does not prove that the row exists.
    Qt::CheckState shownMark(const SigNode* node) const
    {
        return static_cast<Qt::CheckState>(indexOf(node, SigOutlineModel::Mark).data(Qt::CheckStateRole).toInt());
    }
    // A type's row cannot be clicked while its category is closed, so the parent is opened first.
    // A node without a parent is clicked as it stands.
    void clickMark(const SigNode* node)
    {
        if (const SigNode* above = node->parent().get())
            outline().expand(indexOf(above));
        clickCheckBox(outline(), indexOf(node, SigOutlineModel::Mark));
    }
    // Sets the mark without view or mouse, for tests about what a mark causes and not about the
    // click. The model has to accept the change, or the test fails here.
    void mark(const SigNode* node, Qt::CheckState state)
    {
        EXPECT_TRUE(model().setData(indexOf(node, SigOutlineModel::Mark), state, Qt::CheckStateRole));
    }
    void select(const SigNode* node)
    {
        if (const SigNode* above = node->parent().get())
            outline().expand(indexOf(above));
        outline().setCurrentIndex(indexOf(node));
    }
    std::vector<std::string> selExtensions() const
    {
        std::vector<std::string> names;
        for (const auto& t : editor().sigSelArray())
            names.push_back(t->sig()->extension());
        return names;
    }
    // The numbers count types, not categories: 1 marked of 10 must read "Marked: 1, Unmarked: 9".
    // The gradient view keeps its own pair of numbers, which has to match the text fields.
    void expectCounts(int marked, int total) const
    {
        EXPECT_EQ(screen().textFieldNumMarkedUnmarkedSig->text().toStdString(),
            "Marked: " + std::to_string(marked) + ", Unmarked: " + std::to_string(total - marked));
        EXPECT_EQ(screen().textFieldNumTotalSig->text().toStdString(), "Total Signatures: " + std::to_string(total));
        EXPECT_EQ(screen().textFieldNumTotalSigCategories->text().toStdString(),
            "Total Categories: " + std::to_string(catalogue().size()));
        EXPECT_EQ(screen().imageViewSigSpeedGradient->numMarkedSig(), marked);
        EXPECT_EQ(screen().imageViewSigSpeedGradient->numTotalSig(), total);
    }
    bool nextEnabled() const { return screen().nextButtonSigTab->isEnabled(); }

    // The add-file-type sheet, opened by its button and filled in.
    NewSigWindow& sheet() const { return *window->newSigWindow(); }
    void openSheet() { screen().buttonSigAddFileType->click(); }
    // Sets each of the six fields, empty ones included, so nothing stays from an earlier filling.
    // The category goes in as edit text and may therefore name one that is not in the list yet.
    void fillSheet(const NewSigForm::Fields& f)
    {
        sheet().comboBoxSigCategory->setEditText(QString::fromStdString(f.category));
        sheet().textFieldSigSoftware->setText(QString::fromStdString(f.software));
        sheet().textFieldSigExtension->setText(QString::fromStdString(f.extension));
        sheet().textFieldSigHeader->setText(QString::fromStdString(f.header));
        sheet().textFieldSigOffset->setText(QString::fromStdString(f.offset));
        sheet().textFieldMaxFileSize->setText(QString::fromStdString(f.maximumSize));
    }
    void addThroughSheet(const NewSigForm::Fields& f)
    {
        openSheet();
        fillSheet(f);
        sheet().buttonNewSigOK->click();
    }
    // A size typed into the outline's editor and confirmed, as the user does it.
    void typeSize(const SigNode* node, const QString& text)
    {
        // Selecting also opens the parent category, so the size cell is on view when its editor
        // opens.
        select(node);
        QModelIndex size = indexOf(node, SigOutlineModel::MaximumFileSize);
        outline().edit(size);
        // The editor is a child of the viewport. If none is found, the assertion leaves only this
        // helper and the calling test carries on, with the failure recorded.
        auto* editor = outline().viewport()->findChild<QSpinBox*>();
        ASSERT_NE(editor, nullptr);
        // Selects the shown number first, so the typed digits replace it; otherwise typing 77
        // could add to the digits already there.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The value is committed, and the editor closed, from the event loop; the closed
        // editor goes, so the next edit finds its own.
        QApplication::processEvents();
        // Processing events may leave deferred deletions pending, so they are delivered
        // explicitly; a leftover spin box could be found in place of the new one by the next call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Clashes with no built-in type. Once stored, the header text "4D 59 46 31" reads back as
    // 0x4D594631 and the size "12" as a user size of 12.
    const NewSigForm::Fields mine{"My Files", "My Format", "myf", "4D 59 46 31", "0", "12"};
};

TEST_F(SigScreen, EnteringShowsTheGoalsCatalogueWithNothingMarked)
{
    // Each pair ties a scan mode to the catalogue it must load, so a wrong mapping shows up as
    // other categories or types.
    for (auto [scanMode, goal] : {std::pair{0, Goal::Files}, {3, Goal::Photos}, {4, Goal::PartitionsAndDrives}}) {
        SCOPED_TRACE("scanMode " + std::to_string(scanMode));
        // Marks stored in a file do not count on entering.
        SigCatalogue stored = readBack(goal);
        // Both the type and its category are stored as marked, so a load that trusted either mark
        // would show a checked or mixed box, or a count other than 0.
        stored.front()->children().front()->setSelected(1);
        stored.front()->setSelected(1);
        writeFile(SigCatalogueGoal::fileName(goal, false), SigCatalogueArchive::archivedData(stored));

        enter(scanMode);
        EXPECT_EQ(window->currentScreen(), Screens::Signatures);
        // The count must stand at 0 after each entry, because the reload button's steps start from
        // there.
        EXPECT_EQ(editor().sigDataLoadCount(), 0);
        ASSERT_EQ(model().rowCount(), static_cast<int>(stored.size()));
        // Rows are compared with the stored catalogue by position, so the model has to keep the
        // file's order of categories and of types.
        for (int row = 0; row < model().rowCount(); ++row) {
            QModelIndex c = model().index(row, SigOutlineModel::FileTypes);
            EXPECT_EQ(c.data().toString().toStdString(), stored[row]->category());
            ASSERT_EQ(model().rowCount(c), static_cast<int>(stored[row]->children().size()));
            for (int t = 0; t < model().rowCount(c); ++t)
                EXPECT_EQ(model().index(t, 0, c).data().toString().toStdString(),
                    stored[row]->children()[t]->sig()->software());
            EXPECT_EQ(model().index(row, SigOutlineModel::Mark).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        }
        EXPECT_TRUE(editor().sigSelArray().empty());
        EXPECT_FALSE(nextEnabled());
        expectCounts(0, typeCount());
        for (QPushButton* b :
            {screen().buttonSigSelectAll, screen().buttonSigDeselectAll, screen().buttonSigAddFileType})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(screen().buttonSigLoadFileTypes->isEnabled());
        EXPECT_TRUE(screen().buttonSigLoadFileTypes->isHidden());
        EXPECT_EQ(screen().findFTStatusTextField->text(), QStringLiteral("All unmarked"));
    }
    for (int column = 0; column < SigOutlineModel::ColumnCount; ++column)
        EXPECT_EQ(outline().model()->headerData(column, Qt::Horizontal).toString(),
            SigOutlineModel::identifier(column));
    EXPECT_EQ(SigOutlineModel::identifier(SigOutlineModel::MaximumFileSize),
        QStringLiteral("Maximum File Size to recover"));
}

TEST_F(SigScreen, TheModelPassesTheTesterThroughEveryChange)
{
    // In warning mode the model tester reports a broken rule as a message and does not abort, so
    // complaints are gathered here and judged once at the end. This object comes before the
    // tester, so messages from the tester's first checks are covered too.
    TesterComplaints complaints;
    QAbstractItemModelTester tester(&model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    outline().expandAll();
    clickMark(type("rtf"));
    clickMark(category("Video"));
    screen().buttonSigSelectAll->click();
    screen().buttonSigDeselectAll->click();
    addThroughSheet(mine);
    // The type goes before its category, since a category can be removed only once it is empty.
    select(type("myf"));
    screen().buttonRemoveFileType->click();
    select(category("My Files"));
    screen().buttonRemoveFileType->click();
    typeSize(type("pdf"), QStringLiteral("33"));
    // Without the file, entering swaps all rows for the placeholder. The first reload tries the
    // missing file again and the second takes the backup, so the tester sees the change in both
    // directions.
    fs::remove(resource("Sig_FR.dat"));
    enter(0);
    EXPECT_TRUE(model().showsPlaceholder());
    screen().buttonSigLoadFileTypes->click();
    screen().buttonSigLoadFileTypes->click();
    EXPECT_FALSE(model().showsPlaceholder()) << "the backup";
    controller->dropLoadedCatalogue();
    EXPECT_TRUE(model().showsPlaceholder());
    // The streamed message is evaluated only on failure, when the list has a first entry, so
    // calling front here is fine for an empty list.
    EXPECT_TRUE(complaints.list().empty()) << complaints.list().front();
}

TEST_F(SigScreen, ColumnsFlagsAndToolTips)
{
    const SigNode* images = category("Images");
    SigNode* jpg = type("jpg");
    auto value = [&](const SigNode* n, int column, int role) { return indexOf(n, column).data(role); };

    // A category's cell has kind 1 and no extension, a type's cell kind 2 with one.
    auto cell = value(images, SigOutlineModel::FileTypes, SigOutlineModel::CellValueRole).value<OutlineCellSigValue>();
    EXPECT_EQ(cell.kind, 1);
    EXPECT_EQ(cell.title, QStringLiteral("Images"));
    EXPECT_TRUE(cell.extension.isEmpty());
    cell = value(jpg, SigOutlineModel::FileTypes, SigOutlineModel::CellValueRole).value<OutlineCellSigValue>();
    EXPECT_EQ(cell.kind, 2);
    EXPECT_EQ(cell.title, QStringLiteral("JPEG Image"));
    EXPECT_EQ(cell.extension, QStringLiteral("jpg"));

    // A user size of 0 shows the default.
    EXPECT_EQ(value(jpg, SigOutlineModel::MaximumFileSize, Qt::DisplayRole).toUInt(), jpg->sig()->defaultSize());
    // Set on the signature directly, past the model, so the next check also shows that the model
    // reads the size when asked and keeps no older value.
    jpg->sig()->setUserSize(321);
    EXPECT_EQ(value(jpg, SigOutlineModel::MaximumFileSize, Qt::EditRole).toUInt(), 321u);
    EXPECT_FALSE(value(images, SigOutlineModel::MaximumFileSize, Qt::DisplayRole).isValid());

    EXPECT_EQ(value(images, SigOutlineModel::FileTypes, Qt::ToolTipRole).toString(), QStringLiteral("Images"));
    EXPECT_EQ(value(jpg, SigOutlineModel::FileTypes, Qt::ToolTipRole).toString(), QStringLiteral("JPEG Image"));
    for (int column : {int(SigOutlineModel::Mark), int(SigOutlineModel::MaximumFileSize)}) {
        // These columns must answer with a valid but empty string, which differs from giving no
        // value at all.
        QVariant tip = value(jpg, column, Qt::ToolTipRole);
        EXPECT_TRUE(tip.isValid() && tip.toString().isEmpty()) << column;
    }

    auto flags = [&](const SigNode* n, int column) { return indexOf(n, column).flags(); };
    EXPECT_TRUE(flags(jpg, SigOutlineModel::Mark) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(flags(images, SigOutlineModel::Mark) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(flags(jpg, SigOutlineModel::MaximumFileSize) & Qt::ItemIsEditable);
    EXPECT_FALSE(flags(images, SigOutlineModel::MaximumFileSize) & Qt::ItemIsEditable);
    EXPECT_FALSE(flags(jpg, SigOutlineModel::FileTypes) & Qt::ItemIsEditable);
    EXPECT_TRUE(model().hasChildren(indexOf(images)));
    EXPECT_FALSE(model().hasChildren(indexOf(jpg)));
    // Asked from the Mark column, the parent still has to be an index in the FileTypes column.
    // Comparing indexes includes the column, so a parent in the Mark column would fail.
    EXPECT_EQ(model().parent(indexOf(jpg, SigOutlineModel::Mark)), indexOf(images));
}

TEST_F(SigScreen, WithNoCatalogueOneUncheckablePlaceholderRowShows)
{
    controller->dropLoadedCatalogue();
    ASSERT_EQ(model().rowCount(), 1);
    QModelIndex row = model().index(0, SigOutlineModel::FileTypes);
    EXPECT_EQ(row.data().toString(), QString::fromUtf8(SigCatalogueEditor::kEmptyCatalogueText));
    EXPECT_FALSE(model().hasChildren(row));
    EXPECT_EQ(model().rowCount(row), 0);
    QModelIndex mark = row.siblingAtColumn(SigOutlineModel::Mark);
    EXPECT_FALSE(mark.flags() & (Qt::ItemIsUserCheckable | Qt::ItemIsSelectable));
    // Flags only tell a view what to offer, while setData can be called regardless of them, so the
    // model has to refuse by itself and leave the placeholder's node unmarked.
    EXPECT_FALSE(model().setData(mark, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(editor().emptySigNode()->selected(), 0);
}

TEST_F(SigScreen, AClickedMarkMarksTheTypeAndShowsItsCategoryMixed)
{
    const SigNode* video = category("Video");
    const SigNode* mov = video->children().front().get();
    clickMark(mov);
    EXPECT_EQ(shownMark(mov), Qt::Checked);
    // One marked type among several makes the category mixed, and that alone is enough to enable
    // Next.
    EXPECT_EQ(shownMark(video), Qt::PartiallyChecked);
    EXPECT_TRUE(nextEnabled());
    EXPECT_EQ(editor().sigSelArray().size(), 1u);
    EXPECT_EQ(editor().sigSelArray().front().get(), mov);
    expectCounts(1, typeCount());

    clickMark(video); // mixed: the click marks the rest
    EXPECT_EQ(shownMark(video), Qt::Checked);
    for (const auto& t : video->children())
        EXPECT_EQ(shownMark(t.get()), Qt::Checked);
    // The type marked earlier counts once, so the total is the number of types in the category and
    // not one more.
    expectCounts(static_cast<int>(video->children().size()), typeCount());

    // From fully checked the click goes the other way and clears the category with its types, so
    // two clicks lead from mixed through checked to unchecked.
    clickMark(video);
    EXPECT_EQ(shownMark(video), Qt::Unchecked);
    EXPECT_EQ(shownMark(mov), Qt::Unchecked);
    EXPECT_FALSE(nextEnabled()) << "the last mark cleared";
    EXPECT_TRUE(editor().sigSelArray().empty());
    expectCounts(0, typeCount());
}

TEST_F(SigScreen, TheFindSearchesTheShownCatalogueAndRevealsItsMatch)
{
    const SigNode* jpg = type("jpg");
    screen().findFTSearchField->setText(QStringLiteral("jpg"));
    controller->findFileTypes();
    // Only the failure text is ruled out, so the wording for a successful find stays free to
    // change.
    EXPECT_NE(screen().findFTStatusTextField->text(), QStringLiteral("No entry found"));
    EXPECT_EQ(shownMark(jpg), Qt::Checked) << "a match is marked";
    EXPECT_TRUE(outline().isExpanded(indexOf(jpg->parent().get())));
    EXPECT_EQ(controller->sigCatalogue().selectedNode(), jpg);
    EXPECT_TRUE(nextEnabled());

    // A later search without a match has to replace the status left by the successful one.
    screen().findFTSearchField->setText(QStringLiteral("no such type"));
    controller->findFileTypes();
    EXPECT_EQ(screen().findFTStatusTextField->text(), QStringLiteral("No entry found"));
}

TEST_F(SigScreen, SigSelArrayHoldsTheMarkedTypesInCatalogueOrder)
{
    // Marked in an order unlike the one expected below, which comes from walking the catalogue. An
    // array that merely appended each mark would not match unless the two orders happened to
    // agree.
    for (const char* extension : {"zip", "mp3", "pdf", "jpg"})
        mark(type(extension), Qt::Checked);
    std::vector<std::string> expected;
    for (const auto& c : catalogue())
        for (const auto& t : c->children())
            if (t->selected())
                expected.push_back(t->sig()->extension());
    EXPECT_EQ(selExtensions(), expected);
    // Exactly four also shows that none of these marks drew in further types, as marking "rtf"
    // does with the images.
    EXPECT_EQ(expected.size(), 4u);
}

// Covers a link between two categories: marking "rtf", or "Documents" as a whole, marks all of
// "Images" too, while marking "pdf" does not. The link works one way in time as well, since
// clearing the mark leaves the images marked.
struct MarkRuleCase {
    const char* name;
    const char* marked; // an extension, or the category "Documents" itself
    Qt::CheckState images; // how "Images" shows afterwards
    bool thenUnmark; // unmarking it again changes nothing of "Images"
};

void PrintTo(const MarkRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentsMarkImages : public SigScreen, public ::testing::WithParamInterface<MarkRuleCase> {};

TEST_P(DocumentsMarkImages, ThroughTheModel)
{
    const MarkRuleCase& c = GetParam();
    const SigNode* node = std::string(c.marked) == "Documents" ? category("Documents") : type(c.marked);
    // Goes through the model, so the rule has to hold there and not just in the view's handling of
    // clicks.
    mark(node, Qt::Checked);
    EXPECT_EQ(shownMark(category("Images")), c.images);
    EXPECT_EQ(shownMark(category("Video")), Qt::Unchecked);
    if (c.thenUnmark) {
        mark(node, Qt::Unchecked);
        EXPECT_EQ(shownMark(category("Images")), c.images);
    }
    // Works out the expected count: for "rtf" it is the images plus 1, for "Documents" the images
    // plus its own types, and for "pdf" 0 plus 1.
    int imagesMarked = c.images == Qt::Checked ? static_cast<int>(category("Images")->children().size()) : 0;
    int documentsMarked = node == category("Documents") ? static_cast<int>(node->children().size()) : 1;
    // Skipped after unmarking, because documentsMarked still counts the node that has just been
    // cleared and the sum would be too high.
    if (!c.thenUnmark)
        expectCounts(imagesMarked + documentsMarked, typeCount());
}

INSTANTIATE_TEST_SUITE_P(Marks, DocumentsMarkImages,
    ::testing::Values(MarkRuleCase{"rtf", "rtf", Qt::Checked, false},
        MarkRuleCase{"rtfThenUnmarked", "rtf", Qt::Checked, true},
        MarkRuleCase{"documentsCategory", "Documents", Qt::Checked, false},
        MarkRuleCase{"anotherDocument", "pdf", Qt::Unchecked, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SigScreen, MarkAllAndUnmarkAll)
{
    const int total = typeCount();
    screen().buttonSigSelectAll->click();
    for (const auto& c : catalogue()) {
        EXPECT_EQ(shownMark(c.get()), Qt::Checked);
        for (const auto& t : c->children())
            EXPECT_EQ(shownMark(t.get()), Qt::Checked);
    }
    EXPECT_TRUE(nextEnabled());
    expectCounts(total, total);
    EXPECT_EQ(screen().findFTStatusTextField->text(), QStringLiteral("All marked"));
    // A single mark reaches this array at once, but marking all does not fill it. Code that reads
    // the array after this button must wait until Next has run.
    EXPECT_TRUE(editor().sigSelArray().empty()) << "Next collects them";
    controller->selectedVolume = std::make_shared<Volume>(); // Next stops without one
    screen().nextButtonSigTab->click();
    EXPECT_EQ(static_cast<int>(editor().sigSelArray().size()), total);

    screen().buttonSigDeselectAll->click();
    for (const auto& c : catalogue())
        EXPECT_EQ(shownMark(c.get()), Qt::Unchecked);
    EXPECT_FALSE(nextEnabled());
    expectCounts(0, total);
    EXPECT_EQ(screen().findFTStatusTextField->text(), QStringLiteral("All unmarked"));
}

TEST_F(SigScreen, RowColours)
{
    // Gives one category of the user's own and one built-in category with a user's type in it, so
    // that the built-in types can be seen to decide the colour of "Images".
    addThroughSheet(mine);
    addThroughSheet({"Images", "My Picture", "mpx", "4D 50 58", "0", "5"});
    const QColor orange = QColor::fromRgbF(1.0f, 0.75f, 0.5f);
    const QColor blue = QColor::fromRgbF(0.75f, 0.75f, 1.0f);
    const QColor green = QColor::fromRgbF(0.75f, 1.0f, 0.75f);
    EXPECT_EQ(SigOutlineModel::rowColour(*category("Images")), orange) << "holds built-in types";
    EXPECT_EQ(SigOutlineModel::rowColour(*category("My Files")), blue);
    // An invalid colour means the model asks for none, and the drawn row then shows the palette's
    // base colour, as checked at the end.
    EXPECT_FALSE(SigOutlineModel::rowColour(*type("jpg")).isValid());
    EXPECT_EQ(SigOutlineModel::rowColour(*type("mpx")), green);
    EXPECT_EQ(SigOutlineModel::rowColour(*type("myf")), green);
    EXPECT_TRUE(outline().delegateRespondsToBackgroundColorForRow());

    // Drawn across the row, in the size column where no text stands.
    outline().collapseAll();
    // With only "Images" open the sampled rows lie close together. The scroll then brings the new
    // type into the viewport, since a grab holds nothing beyond what is in view.
    outline().expand(indexOf(category("Images")));
    outline().scrollTo(indexOf(type("mpx")));
    // A selected row is drawn with its highlight, which would hide the colour being sampled.
    outline().clearSelection();
    QImage drawn = outline().viewport()->grab().toImage();
    auto colourAt = [&](const SigNode* n) {
        QRect row = outline().visualRect(indexOf(n, SigOutlineModel::MaximumFileSize));
        // Takes the pixel four in from the right edge at mid height, clear of the cell's border
        // and of the number.
        return drawn.pixelColor(row.right() - 4, row.center().y());
    };
    // Allows each channel to be off by 2 for rounding: 0.75 of 255 is 191.25, so a drawn value of
    // 191 or 192 counts as the same colour.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
            && std::abs(a.blue() - b.blue()) <= 2;
    };
    EXPECT_TRUE(near(colourAt(category("Images")), orange)) << colourAt(category("Images")).name().toStdString();
    EXPECT_TRUE(near(colourAt(type("mpx")), green)) << colourAt(type("mpx")).name().toStdString();
    EXPECT_TRUE(near(colourAt(category("My Files")), blue));
    EXPECT_TRUE(near(colourAt(type("jpg")), outline().palette().color(QPalette::Base)));
}

TEST_F(SigScreen, EditingASizeWritesTheCatalogueFileBack)
{
    const std::vector<uint8_t> backup = onDisk(Goal::Files, true);
    typeSize(type("pdf"), QStringLiteral("77"));
    EXPECT_EQ(type("pdf")->sig()->userSize(), 77u);
    EXPECT_EQ(indexOf(type("pdf"), SigOutlineModel::MaximumFileSize).data().toUInt(), 77u);
    // Decoded from disk, so this proves the edit was saved, which the two checks above on the
    // catalogue in memory cannot.
    SigCatalogue written = readBack(Goal::Files);
    bool found = false;
    for (const auto& c : written)
        for (const auto& t : c->children())
            if (t->sig()->extension() == "pdf")
                found = t->sig()->userSize() == 77;
    EXPECT_TRUE(found);
    EXPECT_EQ(onDisk(Goal::Files, true), backup) << "the backup is written only when a type is added";
    EXPECT_EQ(beeps, 0);

    // Out of the range the form holds: refused, nothing written.
    const std::vector<uint8_t> before = onDisk(Goal::Files);
    // Both values lie just outside the range, and 50000 below is its last accepted value. The
    // whole entry has to be dropped, not trimmed: 50001 cut short to 5000 would be a valid size
    // and would show here as a change.
    for (const char* text : {"0", "50001"}) {
        SCOPED_TRACE(text);
        typeSize(type("pdf"), QString::fromUtf8(text));
        EXPECT_EQ(type("pdf")->sig()->userSize(), 77u);
        EXPECT_EQ(onDisk(Goal::Files), before);
    }
    typeSize(type("pdf"), QStringLiteral("50000"));
    EXPECT_EQ(type("pdf")->sig()->userSize(), 50000u);
}

TEST_F(SigScreen, AFailedWriteBeepsAndChangesNothingOnDisk)
{
    const std::vector<uint8_t> file = onDisk(Goal::Files);
    const std::vector<uint8_t> backup = onDisk(Goal::Files, true);
    // A folder others may write into is not written into.
    chmod(paths.resourcesFolder.c_str(), 0777);

    typeSize(type("pdf"), QStringLiteral("77"));
    // The edit and the write are separate steps: the new size stays in the catalogue and on the
    // screen although the file could not be written, and the beep is the only sign of it.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(type("pdf")->sig()->userSize(), 77u) << "kept in memory";
    EXPECT_EQ(indexOf(type("pdf"), SigOutlineModel::MaximumFileSize).data().toUInt(), 77u);

    addThroughSheet(mine);
    // Adding a type writes two files and here both writes fail, yet the count rises only from 1 to
    // 2.
    EXPECT_EQ(beeps, 2) << "one beep for the file and its backup";
    EXPECT_NE(type("myf"), nullptr);
    EXPECT_TRUE(alerts.shown.empty());

    EXPECT_EQ(onDisk(Goal::Files), file);
    EXPECT_EQ(onDisk(Goal::Files, true), backup);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(paths.resourcesFolder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 6u) << "no temporary file left";
}

TEST_F(SigScreen, TheSheetAddsATypeAndTheRemoveButtonTakesItOutAgain)
{
    // Kept to show at the end that adding and then removing leaves the file byte for byte as it
    // was.
    const std::vector<uint8_t> original = onDisk(Goal::Files);
    openSheet();
    ASSERT_TRUE(sheet().isVisible());
    EXPECT_EQ(sheet().windowModality(), Qt::WindowModal);
    // The list of categories has to mirror the loaded catalogue, in its order, when the sheet
    // opens.
    ASSERT_EQ(sheet().comboBoxSigCategory->count(), static_cast<int>(catalogue().size()));
    for (int i = 0; i < sheet().comboBoxSigCategory->count(); ++i)
        EXPECT_EQ(sheet().comboBoxSigCategory->itemText(i).toStdString(), catalogue()[i]->category());
    for (QLineEdit* field : {sheet().textFieldSigSoftware, sheet().textFieldSigExtension, sheet().textFieldSigHeader,
             sheet().textFieldSigOffset, sheet().textFieldMaxFileSize})
        EXPECT_TRUE(field->text().isEmpty());

    fillSheet(mine);
    sheet().buttonNewSigOK->click();
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_EQ(catalogue().back()->category(), "My Files") << "a new category comes last";
    EXPECT_EQ(model().index(model().rowCount() - 1, 0).data().toString(), QStringLiteral("My Files"));
    const SigNode* myf = type("myf");
    ASSERT_NE(myf, nullptr);
    EXPECT_EQ(shownMark(myf), Qt::Unchecked);
    expectCounts(0, typeCount());
    // Adding is the one change that must reach the backup too, so both files are decoded and
    // compared with what was typed.
    for (bool backup : {false, true}) {
        SigCatalogue written = readBack(Goal::Files, backup);
        ASSERT_EQ(written.back()->category(), "My Files") << backup;
        EXPECT_EQ(written.back()->children().front()->sig()->header(), 0x4D594631u);
        EXPECT_EQ(written.back()->children().front()->sig()->userSize(), 12u);
    }

    // Only a type of the user's, or an empty category, may go.
    for (const SigNode* built : {type("jpg"), category("Images"), category("My Files")}) {
        // "My Files" is refused at this point because it still holds the new type; it becomes
        // removable further down, after that type has gone.
        select(built);
        EXPECT_FALSE(screen().buttonRemoveFileType->isEnabled()) << built->category();
    }
    select(myf);
    EXPECT_TRUE(screen().buttonRemoveFileType->isEnabled());
    screen().buttonRemoveFileType->click();
    // Looked up again by extension, since the pointer taken earlier may no longer refer to a live
    // node after the removal.
    EXPECT_EQ(type("myf"), nullptr);
    EXPECT_FALSE(screen().buttonRemoveFileType->isEnabled()) << "nothing selected";
    expectCounts(0, typeCount());
    select(category("My Files"));
    EXPECT_TRUE(screen().buttonRemoveFileType->isEnabled()) << "now empty";
    screen().buttonRemoveFileType->click();
    EXPECT_EQ(category("My Files"), nullptr);
    // Holds only if archiving is repeatable: the file has been written anew after each change, and
    // the same contents have to give the same bytes again.
    EXPECT_EQ(onDisk(Goal::Files), original);
    EXPECT_EQ(readBack(Goal::Files, true).back()->category(), "My Files") << "removing writes the file only";
    EXPECT_EQ(beeps, 0);
}

TEST_F(SigScreen, TheSheetShowsTheFirstFailedCheckAndStaysOpen)
{
    const std::vector<uint8_t> file = onDisk(Goal::Files);
    // Each case is wrong in one respect, so the message shows which check caught it; 1025, for
    // instance, is one above the largest offset. The last two differ in reach: the name clashes
    // within its own category, while the signature and offset clash with a type in another
    // category.
    const std::pair<NewSigForm::Fields, std::string> refused[] = {
        {{"", "A", "a", "41", "0", "1"}, "Category cannot be nil"},
        {{"Images", "A", ".jpg", "41", "0", "1"}, "Please remove dot \".\" from the beginning of the extension"},
        {{"Images", "A", "a", "4", "0", "1"}, "Incorrect signature: enter even number of characters"},
        {{"Images", "A", "a", "41", "1025", "1"}, "Offset cannot be more then 1024"},
        {{"Images", "JPEG Image", "a", "41", "0", "1"},
            "File Type \"JPEG Image\" under category \"Images\" already exists. Please enter different names"},
        {{"Mine", "A", "a", "FF D8 FF", "0", "1"},
            "This signature/offset pair already exists in file type \"JPEG Image\" under category \"Images\"."},
    };
    openSheet();
    for (const auto& [fields, message] : refused) {
        SCOPED_TRACE(message);
        // Alerts pile up in this list, so it is emptied to make the count of 1 below stand for
        // this click alone.
        alerts.shown.clear();
        fillSheet(fields);
        sheet().buttonNewSigOK->click();
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, "!Error");
        EXPECT_EQ(alerts.shown[0].text, message);
        EXPECT_EQ(alerts.shown[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(sheet().isVisible());
    }
    EXPECT_EQ(onDisk(Goal::Files), file);

    // Opened again while open: one sheet, fields emptied; Cancel adds nothing.
    screen().buttonSigAddFileType->click();
    EXPECT_TRUE(sheet().isVisible());
    EXPECT_TRUE(sheet().textFieldSigHeader->text().isEmpty());
    fillSheet(mine);
    sheet().buttonNewSigCancel->click();
    EXPECT_FALSE(sheet().isVisible());
    EXPECT_EQ(type("myf"), nullptr);
    EXPECT_EQ(onDisk(Goal::Files), file);
}

TEST_F(SigScreen, AnEmptyCatalogueLeavesOnlyLoadFileTypesAndItsReloadsReadTheBackup)
{
    // Scan mode 2 loads Sig_PR.dat, whose goal is Photos, so damaging it leaves that entry without
    // a catalogue while its backup stays readable.
    damage("Sig_PR.dat");
    enter(2);
    EXPECT_TRUE(model().showsPlaceholder());
    EXPECT_EQ(model().index(0, 0).data().toString(), QString::fromUtf8(SigCatalogueEditor::kEmptyCatalogueText));
    for (QPushButton* b : {screen().buttonSigSelectAll, screen().buttonSigDeselectAll, screen().buttonSigAddFileType,
             screen().nextButtonSigTab})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    ASSERT_TRUE(screen().buttonSigLoadFileTypes->isEnabled());
    EXPECT_FALSE(screen().buttonSigLoadFileTypes->isHidden()) << "the placeholder points at it";
    // The counts must drop to 0 of 0 in every field, so the placeholder row counts neither as a
    // type nor as a category.
    expectCounts(0, 0);

    screen().buttonSigLoadFileTypes->click(); // the file again
    EXPECT_EQ(model().index(0, 0).data().toString(), QString::fromUtf8(SigCatalogueEditor::kReloadedOnceText));
    screen().buttonSigLoadFileTypes->click(); // its backup
    EXPECT_FALSE(model().showsPlaceholder());
    // The rows are compared with the backup's own contents, as the main file is still damaged and
    // could not have supplied them.
    EXPECT_EQ(model().rowCount(), static_cast<int>(readBack(Goal::Photos, true).size()));
    EXPECT_FALSE(screen().buttonSigLoadFileTypes->isEnabled());
    EXPECT_TRUE(screen().buttonSigLoadFileTypes->isHidden());
    EXPECT_TRUE(screen().buttonSigSelectAll->isEnabled());
    EXPECT_FALSE(nextEnabled()) << "nothing is marked yet";
    expectCounts(0, typeCount());

    // Sig_PR.dat was never repaired, so from here neither file can be read.
    damage("Sig_PR_backup.dat");
    // Entering starts the reload steps over: although two reloads have already been made, the
    // first click tries the file again and the second its backup, ending in the text for both
    // having failed.
    enter(2);
    screen().buttonSigLoadFileTypes->click();
    screen().buttonSigLoadFileTypes->click();
    EXPECT_EQ(model().index(0, 0).data().toString(), QString::fromUtf8(SigCatalogueEditor::kReloadedAgainText));
}

TEST_F(SigScreen, BackAndSkipEmptyTheCatalogue)
{
    // With a mark set, Skip has to clear the list of marked types as well as the catalogue, which
    // an unmarked start would not show.
    mark(type("pdf"), Qt::Checked);
    screen().skipButtonSigTab->click();
    EXPECT_TRUE(catalogue().empty());
    EXPECT_TRUE(editor().sigSelArray().empty());
    EXPECT_TRUE(model().showsPlaceholder());

    // Skip has emptied the catalogue, so the screen is entered again to give Back something to
    // empty.
    enter(0);
    controller->selectedVolume = std::make_shared<Volume>();
    // With -1 here, Back leads to the drives list.
    controller->isPTListOrPTScanListChosen = -1;
    screen().backButtonSigTab->click();
    EXPECT_EQ(window->currentScreen(), Screens::DrivesList);
    EXPECT_TRUE(catalogue().empty());
    EXPECT_TRUE(model().showsPlaceholder());
}

TEST_F(SigScreen, OpenCategoriesStayOpenWhenRowsComeAndGo)
{
    outline().expand(indexOf(category("Images")));
    outline().expand(indexOf(category("Documents")));
    // The new type has to arrive as an inserted row. A model reset would make the tree view forget
    // which categories were open.
    addThroughSheet({"Images", "My Picture", "mpx", "4D 50 58", "0", "5"});
    EXPECT_TRUE(outline().isExpanded(indexOf(category("Images"))));
    EXPECT_TRUE(outline().isExpanded(indexOf(category("Documents"))));
    // A closed category must stay closed, so simply opening everything after the change would not
    // pass.
    EXPECT_FALSE(outline().isExpanded(indexOf(category("Video"))));
    EXPECT_EQ(category("Images")->children().back().get(), type("mpx")) << "at the end of its category";
}

TEST_F(SigScreen, ScreenshotWithTheFilesCatalogue)
{
    // A named font and size keep the picture from depending on the machine's default font.
    window->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    addThroughSheet({"Images", "My Picture", "mpx", "4D 50 58", "0", "5"});
    addThroughSheet(mine);
    outline().expand(indexOf(category("Documents")));
    outline().expand(indexOf(category("Images")));
    outline().expand(indexOf(category("My Files")));
    mark(type("rtf"), Qt::Checked); // and with it every image
    mark(type("pdf"), Qt::Checked);
    typeSize(type("jpg"), QStringLiteral("64"));
    // Selected last, after the size edit has moved the selection to "jpg", because the check on
    // the remove button below needs a type added by the user to be current.
    select(type("mpx"));
    // Selecting and editing may scroll the outline, so it is brought back to the top to give the
    // picture a known starting row.
    outline().scrollToTop();
    QApplication::processEvents();
    QImage picture = keepPicture(*window, "screen-signatures-sig-fr.png");
    EXPECT_TRUE(hasDrawing(picture));
    EXPECT_TRUE(screen().buttonRemoveFileType->isEnabled());

    damage("Sig_FR.dat");
    enter(0);
    // One reload reads the same damaged file again, so the second picture shows the placeholder
    // after the first attempt, before the backup would be used.
    screen().buttonSigLoadFileTypes->click();
    EXPECT_TRUE(hasDrawing(keepPicture(*window, "screen-signatures-no-catalogue.png")));
}

} // namespace
