/*
 * Holds what the Sig tests share: a sample Sig, a field-by-field comparison, and a trip through
 * the archiver and back. expectRefused builds on archiveRoundTrip, so good and damaged objects
 * take the same path and differ only in the result expected. A new archived field has to be added
 * to both sampleSig and expectSameFields, or the tests will not notice its loss.
 */
#include "SigTestSupport.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "SigNode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

std::shared_ptr<Sig> sampleSig()
{
    auto sig = std::make_shared<Sig>();
    sig->setPreInstalled(true);
    sig->setCategoryID(200);
    sig->setCategory("Pictures");
    // This value, 0x80000001 and 1 << 63 do not fit the signed type of their width, so a signed
    // conversion that loses range shows up.
    sig->setTypeOfFile(UINT32_MAX);
    sig->setSoftware("Bitmap Image");
    sig->setExtension("bmp");
    sig->setOffset(1024);
    sig->setHeaderLength(8);
    sig->setHeader(0xFFFFFFFFFFFFFFF0ull);
    sig->setDefaultSize(0x80000001u);
    sig->setUserSize(50000);
    sig->setFoundSize(1ull << 63);
    sig->setSkipSize(77);
    sig->setSkipFileSize(true);
    return sig;
}

void expectSameFields(const Sig& actual, const Sig& expected)
{
    EXPECT_EQ(actual.preInstalled(), expected.preInstalled());
    EXPECT_EQ(actual.categoryID(), expected.categoryID());
    EXPECT_EQ(actual.category(), expected.category());
    EXPECT_EQ(actual.typeOfFile(), expected.typeOfFile());
    EXPECT_EQ(actual.software(), expected.software());
    EXPECT_EQ(actual.extension(), expected.extension());
    EXPECT_EQ(actual.offset(), expected.offset());
    EXPECT_EQ(actual.headerLength(), expected.headerLength());
    EXPECT_EQ(actual.header(), expected.header());
    EXPECT_EQ(actual.defaultSize(), expected.defaultSize());
    EXPECT_EQ(actual.userSize(), expected.userSize());
    EXPECT_EQ(actual.foundSize(), expected.foundSize());
    EXPECT_EQ(actual.skipSize(), expected.skipSize());
    EXPECT_EQ(actual.skipFileSize(), expected.skipFileSize());
}

UnarchiveResult archiveRoundTrip(const Value& root)
{
    // Comes before the decoding, which needs the class registered to turn the record back into a
    // Sig.
    SigNode::registerArchiveClass();
    return KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(root));
}

void expectRefused(const Value& root, const char* error)
{
    UnarchiveResult result = archiveRoundTrip(root);
    EXPECT_FALSE(result.ok());
    // A refusal must not hand out a partly decoded object along with the error.
    EXPECT_TRUE(result.root.isNil());
    // Looks for a part of the message only, so its wording may change as long as it names the
    // field.
    EXPECT_THAT(result.error, ::testing::HasSubstr(error));
}
