// The name a node is saved under is the name the outline shows.
#include "NewDirViewHelper.h"
#include "SavedNodeName.h"
#include "TestTrees.h"

#include <gtest/gtest.h>

namespace {

TEST(SavedNodeName, IsTheOutlinesNameWithTheCountOfAnExtensionFolder)
{
    Tree root = makeRoot();
    NewDir* folder = addFolder(root.get(), u"jpg");
    addFile(folder, u"a.jpg", 10);
    addFile(folder, u"b.jpg", 20);
    NewDir* plain = addFile(root.get(), u"notes.txt", 5);
    EXPECT_EQ(SavedNodeName::of(plain), u"notes.txt") << "without an item, the node's own name";

    // of() is given the node alone, so the item made here has to be found from the node.
    NewDirViewHelper plainItem(plain);
    EXPECT_EQ(SavedNodeName::of(plain), u"notes.txt");
    NewDirViewHelper extensionFolder(folder, true);
    // The "%2" must come out as typed, which catches a name treated as a QString::arg pattern. The
    // 2 in brackets counts the folder's two files.
    extensionFolder.setFileName(QStringLiteral("JPEG %2 files"));
    EXPECT_EQ(SavedNodeName::of(folder), u"JPEG %2 files [2]");
}

} // namespace
