/*
 * Runs the signature catalogue editor against real files in a temporary folder and checks both
 * what it holds in memory and what it leaves on disk. Each test starts from fresh copies of the
 * built catalogues, one file and one backup per goal, and loads one by scan mode. Edits then go
 * through the editor, while onDisk reads the files anew, so a change that stayed in memory cannot
 * pass for a saved one. A counter stands in for the beep that reports a failed write.
 */
#include "KeyedArchiver.h"
#include "FixtureFiles.h"
#include "LogCapture.h"
#include "OwnFolderOpener.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "SigCatalogueEditor.h"
#include "SigCatalogueGoal.h"
#include "SigCatalogueStore.h"
#include "SigNode.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives the first category of that name, or null if there is none. Names need not be unique, which
// the test with two Images categories relies on.
std::shared_ptr<SigNode> category(const SigCatalogue& catalogue, const std::string& name)
{
    for (const auto& c : catalogue) {
        if (c->category() == name)
            return c;
    }
    return nullptr;
}

// Searches the categories in order and gives the first type whose extension matches exactly, case
// included: "MYI" is not found as "myi". The shared pointer keeps a node usable after the editor
// has removed it.
std::shared_ptr<SigNode> type(const SigCatalogue& catalogue, const std::string& extension)
{
    for (const auto& c : catalogue) {
        for (const auto& t : c->children()) {
            if (t->sig()->extension() == extension)
                return t;
        }
    }
    return nullptr;
}

// Keeps the order of the nodes, so a test can check the order of a list as well as its contents.
std::vector<std::string> extensions(const SigNodeArray& types)
{
    std::vector<std::string> names;
    for (const auto& t : types)
        names.push_back(t->sig()->extension());
    return names;
}

// The editor over copies of the built catalogues in a folder of the test's own.
class SigCatalogueEditorTest : public ::testing::Test {
protected:
    // The initializers depend on the order of the members: the folder has to exist before the
    // store is given its path, and the store and the beep counter before the editor uses them.
    SigCatalogueEditorTest()
        : store(dir.path().string(), ownFolderOpener()),
          editor(store, [this] { ++beeps; })
    {
        // Registered before anything is read or written, since the archives hold SigNode objects.
        SigNode::registerArchiveClass();
        for (auto goal : SigCatalogueGoal::all) {
            for (bool backup : {false, true}) {
                const std::string name = SigCatalogueGoal::fileName(goal, backup);
                fs::copy_file(std::string(VYN_CATALOGUE_DIR) + "/" + name, dir.file(name));
                // A copy can take over the mode of its source, so the files are made writable for
                // their owner even if the built ones are read-only.
                chmod(dir.file(name).c_str(), 0644);
            }
        }
    }

    std::string file(SigCatalogueGoal::Goal goal, bool backup = false) const
    {
        return dir.file(SigCatalogueGoal::fileName(goal, backup));
    }
    SigCatalogue onDisk(SigCatalogueGoal::Goal goal, bool backup = false) const
    {
        // Reads the bytes straight from the file, past the editor and its store. A read error is
        // reported but does not stop the test, so the caller may then go on with what the failed
        // read returned.
        SigCatalogueArchive::ReadResult read = SigCatalogueArchive::read(FixtureFiles::readAll(file(goal, backup)));
        EXPECT_TRUE(read.ok()) << read.error;
        return read.catalogue;
    }
    // A one-category catalogue that tells itself apart from the built ones.
    void writeMarkedCatalogue(SigCatalogueGoal::Goal goal, bool backup, const std::string& name)
    {
        auto c = std::make_shared<SigNode>();
        c->setFileTypeSigNode(SigNode::kCategoryNode);
        c->setCategory(name);
        dir.write(SigCatalogueGoal::fileName(goal, backup), SigCatalogueArchive::archivedData({c}));
    }
    void damage(SigCatalogueGoal::Goal goal, bool backup)
    {
        // The first eight bytes are the signature of a binary property list, but only three more
        // follow, too few for the trailer the format requires. The file is thus recognised by its
        // start and fails further in.
        dir.write(SigCatalogueGoal::fileName(goal, backup), {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3});
    }

    TempDir dir;
    SigCatalogueStore store;
    int beeps = 0;
    SigCatalogueEditor editor;
};

// The two sets are exact opposites: a button enabled with a loaded catalogue is disabled with an
// empty one, and the other way round.
constexpr SigCatalogueEditor::Buttons kLoaded{true, true, true, true, true, false};
constexpr SigCatalogueEditor::Buttons kEmpty{false, false, false, false, false, true};

// Compares button by button, so a failure names the one that differs and the rest are still
// checked.
void expectButtons(const SigCatalogueEditor::Buttons& b, const SigCatalogueEditor::Buttons& expected)
{
    EXPECT_EQ(b.buttonSigSelectAll, expected.buttonSigSelectAll);
    EXPECT_EQ(b.buttonSigDeselectAll, expected.buttonSigDeselectAll);
    EXPECT_EQ(b.buttonSigRemoveFileType, expected.buttonSigRemoveFileType);
    EXPECT_EQ(b.buttonSigAddFileType, expected.buttonSigAddFileType);
    EXPECT_EQ(b.buttonSigSelNext, expected.buttonSigSelNext);
    EXPECT_EQ(b.buttonSigLoadFileTypes, expected.buttonSigLoadFileTypes);
}

TEST_F(SigCatalogueEditorTest, LoadsTheGoalsFileAndFromTheSecondReloadItsBackup)
{
    // Several scan modes share a goal and therefore a file, so the catalogues are written again
    // for each mode with its number in the name. For mode 3 the load counts 0 and 1 must give
    // "file 3", and 2 and 3 must give "backup 3".
    for (int scanMode = 0; scanMode <= 5; ++scanMode) {
        auto goal = *SigCatalogueGoal::forScanMode(scanMode);
        writeMarkedCatalogue(goal, false, "file " + std::to_string(scanMode));
        writeMarkedCatalogue(goal, true, "backup " + std::to_string(scanMode));
        for (int count = 0; count <= 3; ++count) {
            SCOPED_TRACE("scanMode " + std::to_string(scanMode) + ", count " + std::to_string(count));
            // The count is set outright, which tests the choice between file and backup apart from
            // the reloads that normally raise it.
            editor.setSigDataLoadCount(count);
            expectButtons(editor.loadSigData(scanMode), kLoaded);
            ASSERT_EQ(editor.sigRootArray().size(), 1u);
            EXPECT_EQ(editor.sigRootArray()[0]->category(),
                (count >= 2 ? "backup " : "file ") + std::to_string(scanMode));
        }
    }
    EXPECT_EQ(SigCatalogueGoal::forScanMode(2), SigCatalogueGoal::Photos);
}

TEST_F(SigCatalogueEditorTest, ALoadedCatalogueIsLinkedAndCounted)
{
    expectButtons(editor.loadSigData(0), kLoaded);
    const SigCatalogue& catalogue = editor.sigRootArray();
    ASSERT_FALSE(catalogue.empty());
    // Types are counted by walking the tree, so the editor's totals are checked against the
    // catalogue itself and not a fixed number. Categories are left out of the marked and unmarked
    // counts and have a total of their own.
    int types = 0;
    for (const auto& c : catalogue) {
        EXPECT_TRUE(c->containsPreInstalledChildren());
        for (const auto& t : c->children()) {
            EXPECT_EQ(t->parent(), c);
            ++types;
        }
    }
    SigCatalogueEditor::Counts counts = editor.countSig();
    EXPECT_EQ(counts.marked, 0);
    EXPECT_EQ(counts.unmarked, types);
    EXPECT_EQ(counts.categories, static_cast<long>(catalogue.size()));
    EXPECT_EQ(counts.textFieldNumMarkedUnmarkedSig, "Marked: 0, Unmarked: " + std::to_string(types));
    EXPECT_EQ(counts.textFieldNumTotalSig, "Total Signatures: " + std::to_string(types));
    EXPECT_EQ(counts.textFieldNumTotalSigCategories, "Total Categories: " + std::to_string(catalogue.size()));
    EXPECT_THAT(editor.categoryNames(), ::testing::ElementsAre("Documents", "Archives", "Images", "Camera RAW", "Audio", "Video"));
}

TEST_F(SigCatalogueEditorTest, ADamagedFileLoadsAsEmptyWithALogLine)
{
    // Four ways to be unreadable: no bytes at all, a bare header, a well-formed archive whose root
    // is a string, and a real catalogue cut to a third. The last is built while the list is
    // initialized, before the loop overwrites the file it reads.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3},
        KeyedArchiver::archivedDataWithRootObject(Value("not a catalogue")),
        [this] {
            std::vector<uint8_t> bytes = FixtureFiles::readAll(file(SigCatalogueGoal::Files));
            bytes.resize(bytes.size() / 3);
            return bytes;
        }(),
    };
    for (const auto& bytes : damaged) {
        dir.write("Sig_FR.dat", bytes);
        // A new capture for each case, so the check for exactly one line does not see those of
        // earlier cases.
        LogCapture log;
        expectButtons(editor.loadSigData(1), kEmpty);
        EXPECT_TRUE(editor.sigRootArray().empty());
        EXPECT_THAT(log.lines(), ::testing::ElementsAre(::testing::StartsWith(
                                     "The signature catalogue " + file(SigCatalogueGoal::Files) + " is not loaded: ")));
    }
    // A missing file takes the same path as a damaged one, an empty catalogue and one log line,
    // but with a different reason.
    fs::remove(file(SigCatalogueGoal::Files));
    LogCapture log;
    expectButtons(editor.loadSigData(0), kEmpty);
    EXPECT_THAT(log.lines(), ::testing::ElementsAre(::testing::HasSubstr("cannot be opened")));
}

TEST_F(SigCatalogueEditorTest, ReloadingAnEmptyCatalogueGuidesTheUserToTheBackupThenToSupport)
{
    EXPECT_EQ(editor.emptySigNode()->category(), "No file types shown here? Click on \"Load File Types\" button");
    EXPECT_EQ(editor.emptySigNode()->fileTypeSigNode(), SigNode::kCategoryNode);
    // Both files are damaged so that no reload can succeed until the backup is mended, which lets
    // the test follow the message through its stages. From 0 the reloads raise the count to 1,
    // which reads the file, then to 2 and 3, which read the backup.
    damage(SigCatalogueGoal::Photos, false);
    damage(SigCatalogueGoal::Photos, true);
    editor.setSigDataLoadCount(0);
    expectButtons(editor.loadSigData(2), kEmpty);

    expectButtons(editor.reloadSigData(2), kEmpty);
    EXPECT_EQ(editor.sigDataLoadCount(), 1);
    EXPECT_EQ(editor.emptySigNode()->category(),
        "Still no file types showing here. Click on \"Load File Types\" button to reload backup.");
    expectButtons(editor.reloadSigData(2), kEmpty);
    EXPECT_EQ(editor.emptySigNode()->category(), "Still no file types showing here. Contact support.");

    // The backup mended: the third reload, the second from the backup, finds it.
    fs::copy_file(std::string(VYN_CATALOGUE_DIR) + "/Sig_PR_backup.dat", file(SigCatalogueGoal::Photos, true),
        fs::copy_options::overwrite_existing);
    // Scan mode 3 uses the same photo catalogue as mode 2. The main file is still damaged, so this
    // load succeeds only because a count of 3 selects the backup.
    expectButtons(editor.reloadSigData(3), kLoaded);
    EXPECT_EQ(editor.sigDataLoadCount(), 3);
}

TEST_F(SigCatalogueEditorTest, NoGoalNoCatalogue)
{
    LogCapture log;
    // With no goal there is no file to name, so the log line gives the scan mode instead.
    expectButtons(editor.loadSigData(-1), kEmpty);
    EXPECT_TRUE(editor.sigRootArray().empty());
    EXPECT_THAT(log.lines(), ::testing::ElementsAre("No signature catalogue belongs to scan mode -1"));
}

TEST_F(SigCatalogueEditorTest, MarksFollowTheTreeAndTheMarkedListFollowsTheMarks)
{
    editor.loadSigData(0);
    const SigCatalogue& catalogue = editor.sigRootArray();
    auto video = category(catalogue, "Video");
    auto mov = type(catalogue, "mov");
    auto mp4 = type(catalogue, "mp4");

    // A category's own flag and its mark state differ: selected() is 1 as soon as one type below
    // is marked, while markState tells all (1), some (-1) and none (0) apart. With only mp4
    // marked, Video has the flag 1 and the state -1.
    SigCatalogueEditor::Marking marking = editor.setMark(*mp4, true);
    EXPECT_TRUE(marking.nextButtonSigTab);
    EXPECT_EQ(video->selected(), 1) << "a category is marked while a type below it is";
    EXPECT_EQ(SigCatalogueEditor::markState(*video), -1);
    // Marked after mp4 but listed before it: the marked list is collected by walking the
    // catalogue, not by appending each new mark.
    editor.setMark(*mov, true);
    EXPECT_THAT(extensions(editor.sigSelArray()), ::testing::ElementsAre("mov", "mp4")) << "in catalogue order";

    editor.setMark(*mp4, false);
    EXPECT_EQ(video->selected(), 1) << "one of two unmarked";
    marking = editor.setMark(*mov, false);
    EXPECT_EQ(video->selected(), 0) << "the last one unmarked";
    EXPECT_EQ(SigCatalogueEditor::markState(*video), 0);
    EXPECT_FALSE(marking.nextButtonSigTab);
    EXPECT_TRUE(editor.sigSelArray().empty());

    // Marking a category marks all the types below it, so the list grows by the number of its
    // children; the category itself is not an entry.
    editor.setMark(*video, true);
    EXPECT_EQ(SigCatalogueEditor::markState(*video), 1);
    EXPECT_EQ(SigCatalogueEditor::markState(*mov), 1);
    EXPECT_EQ(editor.sigSelArray().size(), video->children().size());
    SigCatalogueEditor::Counts counts = editor.countSig();
    EXPECT_EQ(counts.marked, static_cast<int32_t>(video->children().size()));
    EXPECT_EQ(counts.textFieldNumMarkedUnmarkedSig,
        "Marked: " + std::to_string(counts.marked) + ", Unmarked: " + std::to_string(counts.unmarked));
}

TEST_F(SigCatalogueEditorTest, MarkingAllAndNone)
{
    editor.loadSigData(4);
    // One type is marked first so the list has a known length of 1, which makes it visible that
    // selectAllSig leaves the list alone.
    editor.setMark(*type(editor.sigRootArray(), "zip"), true);
    ASSERT_EQ(editor.sigSelArray().size(), 1u);

    SigCatalogueEditor::Marking all = editor.selectAllSig();
    EXPECT_TRUE(all.nextButtonSigTab);
    EXPECT_EQ(all.findFTStatusTextField, "All marked");
    EXPECT_EQ(editor.countSig().unmarked, 0);
    for (const auto& c : editor.sigRootArray())
        EXPECT_EQ(SigCatalogueEditor::markState(*c), 1);
    EXPECT_EQ(editor.sigSelArray().size(), 1u) << "Next rebuilds the marked list, not marking all";

    SigCatalogueEditor::Marking none = editor.deselectAllSig();
    EXPECT_FALSE(none.nextButtonSigTab);
    EXPECT_EQ(none.findFTStatusTextField, "All unmarked");
    EXPECT_EQ(editor.countSig().marked, 0);
    for (const auto& c : editor.sigRootArray())
        EXPECT_EQ(c->selected(), 0);
    // Rebuilding takes the list from the current marks. After deselecting there are none, so the
    // old zip entry disappears.
    editor.rebuildSigSelArray();
    EXPECT_TRUE(editor.sigSelArray().empty());
}

TEST_F(SigCatalogueEditorTest, MarkingRtfOrDocumentsMarksImages)
{
    editor.loadSigData(0);
    const SigCatalogue& catalogue = editor.sigRootArray();
    auto images = category(catalogue, "Images");
    auto documents = category(catalogue, "Documents");

    // A control step: pdf is also a document, so this shows that Images follows rtf itself and not
    // just any mark within Documents.
    editor.setMark(*type(catalogue, "pdf"), true);
    EXPECT_EQ(SigCatalogueEditor::markState(*images), 0) << "another document marks nothing else";

    editor.setMark(*type(catalogue, "rtf"), true);
    EXPECT_EQ(SigCatalogueEditor::markState(*images), 1);
    // The two marked documents, pdf and rtf, plus every type under Images.
    EXPECT_EQ(editor.sigSelArray().size(), 2 + images->children().size());

    editor.setMark(*type(catalogue, "rtf"), false);
    EXPECT_EQ(SigCatalogueEditor::markState(*images), 1) << "unmarking rtf leaves Images as it is";

    // Clears the marks left on Images by rtf, so that the next check can succeed only through the
    // mark on the whole Documents category.
    editor.deselectAllSig();
    editor.setMark(*documents, true);
    EXPECT_EQ(SigCatalogueEditor::markState(*images), 1);
    EXPECT_EQ(SigCatalogueEditor::markState(*category(catalogue, "Video")), 0);
}

TEST_F(SigCatalogueEditorTest, TheSizeShownAndEdited)
{
    editor.loadSigData(2);
    auto jpg = type(editor.sigRootArray(), "jpg");
    // Until the user sets a size, the type's default is shown; afterwards the user's own value
    // takes its place. A category has no size, so it shows 0 and refuses an edit.
    EXPECT_EQ(SigCatalogueEditor::maximumFileSize(*jpg), jpg->sig()->defaultSize());
    EXPECT_EQ(SigCatalogueEditor::maximumFileSize(*category(editor.sigRootArray(), "Images")), 0u);

    ASSERT_TRUE(editor.setMaximumFileSize(*jpg, 77));
    EXPECT_EQ(SigCatalogueEditor::maximumFileSize(*jpg), 77u);
    // Read back from disk, since the edit is written at once. It goes only to the main file,
    // unlike an added type, which is also written to the backup.
    EXPECT_EQ(type(onDisk(SigCatalogueGoal::Photos), "jpg")->sig()->userSize(), 77u);
    EXPECT_EQ(type(onDisk(SigCatalogueGoal::Photos, true), "jpg")->sig()->userSize(), 0u) << "the backup is kept";
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(editor.setMaximumFileSize(*category(editor.sigRootArray(), "Images"), 5));
}

TEST_F(SigCatalogueEditorTest, AddingThenRemovingGivesTheCatalogueBack)
{
    // The raw bytes are kept, not just the parsed catalogue, so the final comparison also catches
    // differences in how the file is written.
    const std::vector<uint8_t> original = FixtureFiles::readAll(file(SigCatalogueGoal::Files));
    editor.loadSigData(0);
    const size_t categories = editor.sigRootArray().size();
    const size_t images = category(editor.sigRootArray(), "Images")->children().size();

    // The fields are category, name, extension, header in hex, offset and size. An empty result
    // means accepted. The header may be typed with or without spaces: "4D 59 46" becomes 0x4D5946
    // with a length of 3 bytes.
    EXPECT_EQ(editor.addNewSigOKClicked({"Mine", "My Format", "myf", "4D 59 46", "16", "12"}), "");
    EXPECT_EQ(editor.addNewSigOKClicked({"Images", "My Image", "MYI", "4D5949", "0", "3"}), "");
    // Refused because name and category are both taken, although the extension and the header are
    // new. Nothing is written, so Images has grown by one type, not two.
    EXPECT_EQ(editor.addNewSigOKClicked({"Images", "My Image", "my2", "4D5950", "0", "3"}),
        "File Type \"My Image\" under category \"Images\" already exists. Please enter different names");
    EXPECT_EQ(beeps, 0);

    for (bool backup : {false, true}) {
        SigCatalogue written = onDisk(SigCatalogueGoal::Files, backup);
        ASSERT_EQ(written.size(), categories + 1);
        auto mine = written.back();
        EXPECT_EQ(mine->category(), "Mine") << "a new category goes at the end";
        EXPECT_FALSE(mine->containsPreInstalledChildren());
        ASSERT_EQ(mine->children().size(), 1u);
        const Sig& sig = *mine->children()[0]->sig();
        EXPECT_EQ(sig.software(), "My Format");
        EXPECT_EQ(sig.category(), "Mine");
        EXPECT_EQ(sig.header(), 0x4D5946u);
        EXPECT_EQ(sig.headerLength(), 3);
        EXPECT_EQ(sig.offset(), 16);
        EXPECT_EQ(sig.userSize(), 12u);
        EXPECT_EQ(sig.typeOfFile(), 0u);
        EXPECT_FALSE(sig.preInstalled());
        EXPECT_EQ(mine->children()[0]->selected(), 0);
        auto image = category(written, "Images")->children();
        ASSERT_EQ(image.size(), images + 1);
        EXPECT_EQ(image.back()->sig()->extension(), "MYI") << "at the end of its category, as typed";
    }

    // A reference, so the lookups below see the editor's catalogue as it shrinks.
    const SigCatalogue& catalogue = editor.sigRootArray();
    auto mine = category(catalogue, "Mine");
    EXPECT_FALSE(SigCatalogueEditor::removeButtonEnabled(nullptr));
    EXPECT_FALSE(SigCatalogueEditor::removeButtonEnabled(type(catalogue, "jpg").get())) << "built in";
    EXPECT_FALSE(SigCatalogueEditor::removeButtonEnabled(mine.get())) << "a category with types";
    EXPECT_FALSE(editor.removeFileType(type(catalogue, "jpg").get()));
    EXPECT_TRUE(SigCatalogueEditor::removeButtonEnabled(type(catalogue, "myf").get()));

    // The types go before their category, because a category can be removed only once it is empty.
    // MYI has to go as well for the main file to match its original bytes again.
    ASSERT_TRUE(editor.removeFileType(type(catalogue, "myf").get()));
    ASSERT_TRUE(editor.removeFileType(type(catalogue, "MYI").get()));
    EXPECT_TRUE(SigCatalogueEditor::removeButtonEnabled(mine.get())) << "now empty";
    EXPECT_EQ(category(onDisk(SigCatalogueGoal::Files), "Mine")->children().size(), 0u);
    ASSERT_TRUE(editor.removeFileType(mine.get()));
    EXPECT_EQ(editor.sigRootArray().size(), categories);
    EXPECT_EQ(FixtureFiles::readAll(file(SigCatalogueGoal::Files)), original);
    EXPECT_EQ(onDisk(SigCatalogueGoal::Files, true).size(), categories + 1) << "removing leaves the backup";
    EXPECT_EQ(beeps, 0);
}

TEST_F(SigCatalogueEditorTest, RemovingAMarkedTypeUnmarksItsEmptiedCategory)
{
    editor.loadSigData(0);
    ASSERT_EQ(editor.addNewSigOKClicked({"Mine", "My Format", "myf", "4D 59 46", "16", "12"}), "");
    auto mine = category(editor.sigRootArray(), "Mine");
    editor.setMark(*mine->children()[0], true);
    ASSERT_EQ(mine->selected(), 1);
    // The removed type was the only marked one, so both its category's flag and the marked list
    // have to be brought up to date by the removal; neither is refreshed by another call here.
    ASSERT_TRUE(editor.removeFileType(mine->children()[0].get()));
    EXPECT_EQ(mine->selected(), 0);
    EXPECT_TRUE(editor.sigSelArray().empty());
}

TEST_F(SigCatalogueEditorTest, RemovingACategoryLeavesOthersOfTheSameName)
{
    // Adding and then removing myf leaves an empty category Mine behind, which is included in the
    // count taken below.
    editor.loadSigData(0);
    ASSERT_EQ(editor.addNewSigOKClicked({"Mine", "My Format", "myf", "4D 59 46", "16", "12"}), "");
    ASSERT_TRUE(editor.removeFileType(type(editor.sigRootArray(), "myf").get()));
    // A second category of the name, as a damaged or edited file may hold.
    auto twin = std::make_shared<SigNode>();
    twin->setFileTypeSigNode(SigNode::kCategoryNode);
    twin->setCategory("Images");
    const size_t categories = editor.sigRootArray().size();
    // A copy of the array with the same nodes in it, so the twin is added to the file without
    // touching the editor's list until the next load.
    SigCatalogue withTwin = editor.sigRootArray();
    withTwin.push_back(twin);
    dir.write("Sig_FR.dat", SigCatalogueArchive::archivedData(withTwin));
    editor.loadSigData(0);
    ASSERT_EQ(editor.sigRootArray().size(), categories + 1);
    // The twin is last and has no types, so it may be removed. It has to be found by identity: a
    // search by name would hit the first Images, the one with types.
    ASSERT_TRUE(editor.removeFileType(editor.sigRootArray().back().get()));
    EXPECT_EQ(editor.sigRootArray().size(), categories);
    EXPECT_NE(category(editor.sigRootArray(), "Images"), nullptr) << "the Images with its types stays";
}

TEST_F(SigCatalogueEditorTest, AFailedWriteBeepsAndChangesNothingOnDisk)
{
    editor.loadSigData(0);
    const std::vector<uint8_t> file0 = FixtureFiles::readAll(file(SigCatalogueGoal::Files));
    const std::vector<uint8_t> backup0 = FixtureFiles::readAll(file(SigCatalogueGoal::Files, true));
    // The owner's own rights are unchanged, so the system would still allow the write. What makes
    // it fail is the program's own rule about the folder, here broken by giving the group access.
    ASSERT_EQ(chmod(dir.path().c_str(), 0770), 0); // no longer a folder the program may write into

    LogCapture log;
    EXPECT_EQ(editor.addNewSigOKClicked({"Mine", "My Format", "myf", "4D 59 46", "16", "12"}), "");
    EXPECT_EQ(beeps, 1) << "one beep for the file and its backup";
    EXPECT_NE(type(editor.sigRootArray(), "myf"), nullptr) << "the change stays in memory";
    // The results differ after a failed write: setting a size returns false, while adding still
    // gives an empty message and removing returns true, as their changes hold in memory. The beep
    // is what all three have in common.
    EXPECT_FALSE(editor.setMaximumFileSize(*type(editor.sigRootArray(), "pdf"), 9));
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(editor.removeFileType(type(editor.sigRootArray(), "myf").get()));
    EXPECT_EQ(beeps, 3);
    // One line per file that could not be written: two for the added type with its backup, one for
    // the size and one for the removal. The beeps count actions instead, hence 3.
    EXPECT_EQ(log.lines().size(), 4u);

    EXPECT_EQ(FixtureFiles::readAll(file(SigCatalogueGoal::Files)), file0);
    EXPECT_EQ(FixtureFiles::readAll(file(SigCatalogueGoal::Files, true)), backup0);
    chmod(dir.path().c_str(), 0700);
    // Three goals with a file and a backup each make 6 entries; a leftover from an abandoned write
    // would raise the number.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 6) << "no temporary file";
}

} // namespace
