/*
 * Tests a node of the signature tree by itself: counting marked descendants, what setters and
 * mutableCopy copy or share, and what an archive keeps. Small trees come from two helpers, one for
 * a file type with its Sig and one for a category with one child per mark. The refusal cases forge
 * archive records with a single bad field and expect an error that points to it. Parent links and
 * the pre-installed flag are left to the caller, so several tests check that they are not filled
 * in here.
 */
#include "Array.h"
#include "KeyedArchiver.h"
#include "Sig.h"
#include "SigNode.h"
#include "SigTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<SigNode> fileType(const std::string& category, const std::string& extension, uint8_t selected)
{
    auto node = std::make_shared<SigNode>();
    node->setFileTypeSigNode(SigNode::kFileTypeNode);
    node->setCategory(category);
    node->setSelected(selected);
    auto sig = sampleSig();
    sig->setCategory(category);
    sig->setExtension(extension);
    node->setSig(sig.get());
    return node;
}

// Makes one child for each mark, in order, with extensions ext0, ext1 and so on. The parent is set
// by hand because addChild does not do it.
std::shared_ptr<SigNode> category(const std::string& name, std::vector<uint8_t> marks)
{
    auto node = std::make_shared<SigNode>();
    node->setFileTypeSigNode(SigNode::kCategoryNode);
    node->setCategory(name);
    int n = 0;
    for (uint8_t mark : marks) {
        auto child = fileType(name, "ext" + std::to_string(n++), mark);
        child->setParent(node);
        node->addChild(child);
    }
    return node;
}

struct CountCase {
    const char* name;
    std::vector<uint8_t> marks;
    uint32_t selected;
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class SigNodeCountTest : public ::testing::TestWithParam<CountCase> {};

// In the last case only the mark 1 counts, so 2, 255 and 1 give one selected child and not three.
INSTANTIATE_TEST_SUITE_P(Marks, SigNodeCountTest,
    ::testing::Values(CountCase{"NoChildren", {}, 0}, CountCase{"NoneMarked", {0, 0, 0}, 0},
        CountCase{"AllMarked", {1, 1, 1, 1}, 4}, CountCase{"SomeMarked", {1, 0, 1, 0, 0}, 2},
        CountCase{"OnlyOneCountsAsMarked", {2, 255, 1}, 1}),
    [](const auto& info) { return info.param.name; });

TEST_P(SigNodeCountTest, CountsTheFileTypesOfACategory)
{
    auto node = category("Pictures", GetParam().marks);
    EXPECT_EQ(node->childrenCount(), GetParam().marks.size());
    EXPECT_EQ(node->childrenSelected(), GetParam().selected);
    if (!node->children().empty()) {
        // A node does not count itself, so a leaf has 0.
        EXPECT_EQ(node->children()[0]->childrenCount(), 0u);
    }
}

TEST(SigNodeTest, CountsReachEveryDescendant)
{
    auto root = category("All", {1});
    root->children()[0]->addChild(fileType("All", "deep", 1));
    root->children()[0]->addChild(fileType("All", "deeper", 0));
    // The child made by category and the two below it make 3, with root left out. Marked are that
    // child and deep, hence 2.
    EXPECT_EQ(root->childrenCount(), 3u);
    EXPECT_EQ(root->childrenSelected(), 2u);
}

TEST(SigNodeTest, SettersStoreTheirOwnCopies)
{
    auto sig = sampleSig();
    SigNode node;
    node.setSig(sig.get());
    ASSERT_NE(node.sig(), nullptr);
    // Different pointers with equal fields show that the node holds a copy.
    EXPECT_NE(node.sig(), sig);
    expectSameFields(*node.sig(), *sig);
    // Changing the caller's Sig afterwards must leave the node with the extension the sample came
    // with.
    sig->setExtension("other");
    EXPECT_EQ(node.sig()->extension(), "bmp");
    node.setSig(nullptr);
    EXPECT_EQ(node.sig(), nullptr);

    auto child = fileType("Pictures", "png", 1);
    node.addChild(child);
    EXPECT_EQ(child->parent(), nullptr) << "addChild leaves the parent to the caller";
}

TEST(SigNodeTest, CopySharesTheChildrenAndCopiesTheSig)
{
    auto parent = category("Pictures", {1, 0});
    parent->setContainsPreInstalledChildren(true);
    auto original = parent->children()[0];
    original->addChild(fileType("Pictures", "sub", 0));

    auto copy = original->mutableCopy();
    EXPECT_EQ(copy->category(), "Pictures");
    EXPECT_EQ(copy->fileTypeSigNode(), SigNode::kFileTypeNode);
    EXPECT_EQ(copy->selected(), 1);
    // The copy points to the same parent, yet it is not added to that parent's list of children.
    EXPECT_EQ(copy->parent(), parent);
    ASSERT_EQ(copy->children().size(), 1u);
    EXPECT_EQ(copy->children()[0], original->children()[0]) << "the same child nodes";
    // Children are shared but the list is not: the copy now has two entries while the original
    // keeps its one.
    copy->addChild(fileType("Pictures", "more", 0));
    EXPECT_EQ(original->children().size(), 1u) << "in a list of its own";
    ASSERT_NE(copy->sig(), nullptr);
    EXPECT_NE(copy->sig(), original->sig());
    expectSameFields(*copy->sig(), *original->sig());

    // The flag was set to true above, so false here means that copying drops it.
    EXPECT_FALSE(parent->mutableCopy()->containsPreInstalledChildren());
}

TEST(SigNodeTest, CatalogueRoundTripKeepsTheTreeButNoParentsOrDerivedFlags)
{
    auto pictures = category("Pictures", {1, 0});
    // The flag and the extra extension below are set only to be lost: with their defaults, the
    // checks after decoding would prove nothing.
    pictures->setContainsPreInstalledChildren(true);
    pictures->children()[0]->sig()->addToExtraExts(Sig());
    auto empty = category("Empty", {});
    UnarchiveResult result = archiveRoundTrip(Array::make({pictures, empty}));
    ASSERT_TRUE(result.ok()) << result.error;
    ArrayRef root = result.root.array();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->count(), 2u);

    auto decoded = root->objectAtIndex(0).objectAs<SigNode>();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->fileTypeSigNode(), SigNode::kCategoryNode);
    EXPECT_EQ(decoded->category(), "Pictures");
    EXPECT_EQ(decoded->sig(), nullptr);
    EXPECT_FALSE(decoded->containsPreInstalledChildren());
    ASSERT_EQ(decoded->children().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto& child = decoded->children()[i];
        const auto& written = pictures->children()[i];
        EXPECT_EQ(child->fileTypeSigNode(), SigNode::kFileTypeNode);
        EXPECT_EQ(child->selected(), written->selected());
        EXPECT_EQ(child->category(), "Pictures");
        // category set this parent before writing, so null here shows that the archive does not
        // carry it.
        EXPECT_EQ(child->parent(), nullptr) << "until the loader sets it";
        ASSERT_NE(child->sig(), nullptr);
        expectSameFields(*child->sig(), *written->sig());
        EXPECT_TRUE(child->sig()->extraExts().empty());
    }
    auto decodedEmpty = root->objectAtIndex(1).objectAs<SigNode>();
    ASSERT_NE(decodedEmpty, nullptr);
    EXPECT_TRUE(decodedEmpty->children().empty());
    EXPECT_EQ(decodedEmpty->childrenCount(), 0u);
}

class SigNodeRefusalTest : public ::testing::TestWithParam<ForgedCase> {};

// Each case writes one field of a SigNode with the wrong kind of object, and the last text is what
// the error must contain. Array members are checked as well as the array itself, so a Sig or a
// string among the children is refused.
INSTANTIATE_TEST_SUITE_P(BadFields, SigNodeRefusalTest,
    ::testing::Values(
        ForgedCase{"ChildrenNotAnArray", [](KeyedArchiver& c) { c.encodeObject("children", "children"); }, "children"},
        ForgedCase{"ChildThatIsASig",
            [](KeyedArchiver& c) { c.encodeObject(Array::make({sampleSig()}), "children"); }, "not a SigNode"},
        ForgedCase{"ChildThatIsAString", [](KeyedArchiver& c) { c.encodeObject(Array::make({"x"}), "children"); },
            "not a SigNode"},
        ForgedCase{"SigThatIsANode",
            [](KeyedArchiver& c) { c.encodeObject(std::make_shared<SigNode>(), "sig"); }, "not a Sig"},
        ForgedCase{"CategoryNotAString", [](KeyedArchiver& c) { c.encodeObject(Array::make(), "category"); },
            "category"},
        ForgedCase{"BadSigInside",
            [](KeyedArchiver& c) {
                // The sig field is of the right class here, but its own offset of 2000 is refused.
                // The error must name that inner field, so a fault inside the Sig has to travel up
                // through the node.
                c.encodeObject(std::make_shared<ForgedRecord>("Sig", [](KeyedArchiver& s) { s.encodeInt(2000, "offset"); }),
                    "sig");
            },
            "offset"}),
    [](const auto& info) { return info.param.name; });

TEST_P(SigNodeRefusalTest, RefusesTheArchive)
{
    // The forged record goes under the class name SigNode and holds only what the case writes. It
    // sits in an array, as categories do in a catalogue.
    expectRefused(Array::make({std::make_shared<ForgedRecord>("SigNode", GetParam().write)}), GetParam().error);
}

} // namespace
