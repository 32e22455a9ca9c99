/*
 * Checks that a signature catalogue survives writing and reading, and that a damaged one is
 * refused as a whole with an error that names the place. Good catalogues go through archivedData
 * and read. Damaged trees are built from the same sample, changed in one spot and handed straight
 * to the keyed archiver. The expected tree has exactly two levels, categories and their file
 * types, and reading it back also restores parent links and the pre-installed flag.
 */
#include "Array.h"
#include "KeyedArchiver.h"
#include "Sig.h"
#include "SigCatalogueArchive.h"
#include "SigNode.h"
#include "SigTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

std::shared_ptr<SigNode> node(uint16_t kind, const std::string& category)
{
    auto n = std::make_shared<SigNode>();
    n->setFileTypeSigNode(kind);
    n->setCategory(category);
    return n;
}

// The Sig is filled in before setSig, because the node keeps a copy: a later change to the local
// one would not reach the tree.
std::shared_ptr<SigNode> fileType(const std::string& category, const std::string& extension, bool preInstalled)
{
    auto type = node(SigNode::kFileTypeNode, category);
    auto sig = sampleSig();
    sig->setCategory(category);
    sig->setExtension(extension);
    sig->setPreInstalled(preInstalled);
    type->setSig(sig.get());
    return type;
}

// Two categories: one of built-in types, one with a user's type only.
SigCatalogue sampleCatalogue()
{
    auto images = node(SigNode::kCategoryNode, "Images");
    images->addChild(fileType("Images", "jpg", true));
    images->addChild(fileType("Images", "png", true));
    auto mine = node(SigNode::kCategoryNode, "Mine");
    mine->addChild(fileType("Mine", "abc", false));
    return {images, mine};
}

class SigCatalogueArchiveTest : public ::testing::Test {
protected:
    // Done before each test, so that none depends on another having registered the class first.
    void SetUp() override { SigNode::registerArchiveClass(); }
};

TEST_F(SigCatalogueArchiveTest, ReadsBackWhatItWroteAndLinksTheTree)
{
    SigCatalogue written = sampleCatalogue();
    SigCatalogueArchive::ReadResult read = SigCatalogueArchive::read(SigCatalogueArchive::archivedData(written));
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.catalogue.size(), 2u);
    for (size_t c = 0; c < written.size(); ++c) {
        const auto& category = read.catalogue[c];
        EXPECT_EQ(category->category(), written[c]->category());
        EXPECT_EQ(category->parent(), nullptr);
        ASSERT_EQ(category->children().size(), written[c]->children().size());
        for (size_t t = 0; t < category->children().size(); ++t) {
            // The sample never sets a parent, so this link can only come from reading.
            EXPECT_EQ(category->children()[t]->parent(), category);
            expectSameFields(*category->children()[t]->sig(), *written[c]->children()[t]->sig());
        }
    }
    // The flag was not set on the written nodes either. It follows from the types below: jpg and
    // png are pre-installed, while abc, the only type of the second category, is not.
    EXPECT_TRUE(read.catalogue[0]->containsPreInstalledChildren());
    EXPECT_FALSE(read.catalogue[1]->containsPreInstalledChildren());
}

TEST_F(SigCatalogueArchiveTest, AnEmptyCatalogueIsACatalogue)
{
    SigCatalogueArchive::ReadResult read = SigCatalogueArchive::read(SigCatalogueArchive::archivedData({}));
    // A refused archive gives an empty catalogue as well, so ok() is what tells the two apart.
    EXPECT_TRUE(read.ok()) << read.error;
    EXPECT_TRUE(read.catalogue.empty());
}

// A catalogue file of some shape: the root object as written.
struct ShapeCase {
    const char* name;
    // A function and not a finished value, so each case builds and damages a tree of its own when
    // its test runs.
    std::function<Value()> root;
    // Part of the expected message, not the whole of it.
    const char* error;
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

// Packs the categories into the root array without looking at them, so that a damaged tree reaches
// the archive as it is.
Value rootOf(SigCatalogue catalogue)
{
    auto array = Array::make();
    for (auto& category : catalogue)
        array->addObject(category);
    return array;
}

class SigCatalogueShapeTest : public SigCatalogueArchiveTest, public ::testing::WithParamInterface<ShapeCase> {};

// Messages count from one: damage to c[1] is reported as entry 2, and to children()[1] as entry 2
// of its category.
INSTANTIATE_TEST_SUITE_P(Damaged, SigCatalogueShapeTest,
    ::testing::Values(
        ShapeCase{"RootIsOneNode", [] { return Value(sampleCatalogue()[0]); }, "root of the archive is not an array"},
        ShapeCase{"RootIsNil", [] { return Value(); }, "root of the archive is not an array"},
        ShapeCase{"EntryIsAString", [] { return Value(Array::make({Value("Images")})); }, "entry 1 of the catalogue is not a SigNode"},
        ShapeCase{"CategoryOfTheWrongKind",
            [] {
                auto c = sampleCatalogue();
                c[1]->setFileTypeSigNode(SigNode::kFileTypeNode);
                return rootOf(c);
            },
            "entry 2 of the catalogue is not a category"},
        ShapeCase{"CategoryWithASig",
            [] {
                auto c = sampleCatalogue();
                // The kind is still that of a category; the Sig alone is enough for the refusal.
                c[0]->setSig(sampleSig().get());
                return rootOf(c);
            },
            "entry 1 of the catalogue is not a category"},
        ShapeCase{"TypeWithoutASig",
            [] {
                auto c = sampleCatalogue();
                c[0]->children()[1]->setSig(nullptr);
                return rootOf(c);
            },
            "entry 2 of category \"Images\" is not a file type with a Sig"},
        ShapeCase{"TypeOfTheWrongKind",
            [] {
                auto c = sampleCatalogue();
                c[1]->children()[0]->setFileTypeSigNode(7);
                return rootOf(c);
            },
            "entry 1 of category \"Mine\" is not a file type"},
        ShapeCase{"AThirdLevel",
            [] {
                auto c = sampleCatalogue();
                c[0]->children()[0]->addChild(fileType("Images", "deep", true));
                return rootOf(c);
            },
            "file type 1 of category \"Images\" has children"},
        ShapeCase{"ATypeInTwoCategories",
            [] {
                auto c = sampleCatalogue();
                // The node is shared, not copied, so the case relies on the archive keeping the
                // identity of objects. Mine already holds abc, which makes the shared node its
                // second type. The message names this later place and not the first one in Images.
                c[1]->addChild(c[0]->children()[0]);
                return rootOf(c);
            },
            "file type 2 of category \"Mine\" stands twice"},
        ShapeCase{"ACategoryTwice",
            [] {
                auto c = sampleCatalogue();
                // The first category again as the third entry; again the later place is the one
                // reported.
                c.push_back(c[0]);
                return rootOf(c);
            },
            "category 3 stands twice"}),
    [](const auto& info) { return info.param.name; });

TEST_P(SigCatalogueShapeTest, IsRefusedWhole)
{
    SigCatalogueArchive::ReadResult read =
        SigCatalogueArchive::read(KeyedArchiver::archivedDataWithRootObject(GetParam().root()));
    EXPECT_FALSE(read.ok());
    // Nothing read before the damage was met may be handed out, even where only the last entry is
    // bad.
    EXPECT_TRUE(read.catalogue.empty());
    EXPECT_THAT(read.error, ::testing::HasSubstr(GetParam().error));
}

TEST_F(SigCatalogueArchiveTest, BytesThatAreNoCatalogueAreRefused)
{
    std::vector<uint8_t> good = SigCatalogueArchive::archivedData(sampleCatalogue());
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> flipped = good;
    // The first eight bytes stay as written, so the refusal has to come from what follows them.
    // XOR with a value other than zero changes each byte it touches.
    for (size_t i = 8; i < flipped.size(); i += 7)
        flipped[i] ^= 0x5A;
    for (const auto& bytes : {std::vector<uint8_t>{}, cut, flipped, std::vector<uint8_t>(300, 0xFF)}) {
        SigCatalogueArchive::ReadResult read = SigCatalogueArchive::read(bytes);
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.catalogue.empty());
    }
}

} // namespace
