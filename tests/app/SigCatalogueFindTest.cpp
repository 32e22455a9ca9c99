/*
 * Runs the file type search on the signature screen's real widgets with a small hand-made
 * catalogue. A search reads the text field, marks the matches, sets up the stepper and shows the
 * first match; stepping then shows the others. Three callbacks stand in for the outline and the
 * counting and record what they are asked to do, so the tests can check which nodes were shown and
 * in which order.
 */
#include "MainWindow.h"
#include "Sig.h"
#include "SigCatalogueFind.h"
#include "SigNode.h"
#include "SignaturesScreen.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<SigNode> addCategory(SigCatalogue& catalogue, const std::string& name)
{
    auto node = std::make_shared<SigNode>();
    node->setFileTypeSigNode(SigNode::kCategoryNode);
    node->setCategory(name);
    catalogue.push_back(node);
    return node;
}

// Links both ways, child to parent and parent to child: the search walks down to the types, and a
// mark on a type also has to reach its category.
std::shared_ptr<SigNode> addType(const std::shared_ptr<SigNode>& category, const std::string& software,
    const std::string& extension)
{
    Sig sig;
    sig.setSoftware(software);
    sig.setCategory(category->category());
    sig.setExtension(extension);
    auto node = std::make_shared<SigNode>();
    node->setFileTypeSigNode(SigNode::kFileTypeNode);
    node->setCategory(category->category());
    node->setSig(&sig);
    node->setParent(category);
    category->addChild(node);
    return node;
}

// The signature screen's real widgets over a small catalogue; the outline's part recorded.
class CatalogueFind : public ::testing::Test {
protected:
    // The text "mp3" is spread on purpose over a name and extension, a name alone and a category
    // name, with types between them that must not match. The last category is empty, so a search
    // also passes one without children.
    CatalogueFind()
    {
        auto audio = addCategory(catalogue, "Audio");
        mp3 = addType(audio, "MP3 Audio", "mp3");
        addType(audio, "Wave Audio", "wav");
        midi = addType(audio, "MIDI", "mid");
        auto video = addCategory(catalogue, "Video");
        addType(video, "MPEG-4 Video", "mp4");
        movie = addType(video, "Movie (Mp3 sound)", "mov");
        auto extras = addCategory(catalogue, "MP3 Extras");
        playlist = addType(extras, "Playlist", "m3u");
        addCategory(catalogue, "Empty");
        // With wrapping on, a step past either end of the results continues at the other.
        screen.stepperFT->setWrapping(true);
        // Connected to every change of value, not only to clicks, so the counter reveals whether
        // the search itself sets off the stepper.
        QObject::connect(screen.stepperFT, &QSpinBox::valueChanged, [this] {
            ++stepperActions;
            find.stepperFTClicked();
        });
    }
    void findText(const char* text)
    {
        screen.findFTSearchField->setText(QString::fromUtf8(text));
        find.findFileTypes(catalogue);
    }
    std::string status() const { return screen.findFTStatusTextField->text().toStdString(); }

    SigCatalogue catalogue;
    std::shared_ptr<SigNode> mp3, midi, movie, playlist;
    SignaturesScreen screen;
    std::vector<SigNode*> revealed;
    int reloads = 0;
    int counts = 0;
    int stepperActions = 0;
    // The counting callback clears the status field. The text about the entries found therefore
    // survives only if the search writes it after counting.
    SigCatalogueFind find{screen, {[this](SigNode& node) { revealed.push_back(&node); }, [this](SigNode&) { ++reloads; },
                                      [this] {
                                          ++counts;
                                          screen.findFTStatusTextField->setText(QString());
                                      }}};
};

} // namespace

TEST_F(CatalogueFind, MarksEveryTypeWhoseNameCategoryOrExtensionHoldsTheTextAndShowsTheFirst)
{
    findText("mp3");
    EXPECT_EQ(find.arrayFTFound(), (SigNodeArray{mp3, movie, playlist})) << "name, name, category; in order";
    EXPECT_EQ(status(), "3 entries found and marked");
    for (const auto& node : find.arrayFTFound()) {
        EXPECT_EQ(node->selected(), 1);
        EXPECT_EQ(node->parent()->selected(), 1);
    }
    EXPECT_EQ(midi->selected(), 0);
    EXPECT_EQ(catalogue[0]->children()[1]->selected(), 0) << "wav";
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(counts, 1);
    EXPECT_TRUE(screen.nextButtonSigTab->isEnabled());
    EXPECT_TRUE(screen.stepperFT->isEnabled());
    // The stepper holds an index from zero, so three matches give a maximum of 2.
    EXPECT_EQ(screen.stepperFT->maximum(), 2);
    EXPECT_EQ(revealed, std::vector<SigNode*>{mp3.get()});
    EXPECT_EQ(stepperActions, 0) << "setting the stepper is not a click";

    // Each click moves on and wraps around, both ways.
    for (int i = 0; i < 3; ++i)
        screen.stepperFT->stepUp();
    // From index 0, three steps up visit 1, 2 and, wrapped around, 0; the step down wraps back to
    // 2. Together with the first match shown by the search that makes five entries.
    screen.stepperFT->stepDown();
    EXPECT_EQ(revealed, (std::vector<SigNode*>{mp3.get(), movie.get(), playlist.get(), mp3.get(), playlist.get()}));
    EXPECT_EQ(find.indexFT(), 2);

    // A new search starts over: the earlier matches are dropped and the stepper returns from 2 to
    // 0.
    findText("MID"); // by extension and name, ignoring case
    EXPECT_EQ(find.arrayFTFound(), SigNodeArray{midi});
    EXPECT_EQ(status(), "1 entry found and marked");
    EXPECT_EQ(screen.stepperFT->value(), 0);
    EXPECT_EQ(revealed.back(), midi.get());
}

TEST_F(CatalogueFind, NoMatchSaysSoAndDisablesTheStepper)
{
    // An empty text counts as no match, although every name contains it in the strict sense;
    // otherwise a search with an empty field would mark the whole catalogue.
    for (const char* text : {"zzz", ""}) {
        SCOPED_TRACE(text);
        revealed.clear();
        findText(text);
        EXPECT_TRUE(find.arrayFTFound().empty());
        EXPECT_EQ(status(), "No entry found");
        EXPECT_FALSE(screen.stepperFT->isEnabled());
        EXPECT_TRUE(revealed.empty());
        EXPECT_EQ(counts, 0);
        EXPECT_EQ(mp3->selected(), 0);
        // Called directly, since the disabled stepper would not send it. With no results there is
        // no node to show, and the call must do nothing.
        find.stepperFTClicked();
        EXPECT_TRUE(revealed.empty());
    }
}
