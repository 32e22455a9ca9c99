/*
 * Checks what the table does when signatures with equal header values meet. The first one inserted
 * keeps the entry, and later ones are added as copies to its list of extras. Lookups and inserts
 * with a null signature must leave that list alone.
 */
#include "BTreeTableClassSig.h"
#include "SigTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<Sig> sigWith(const char* extension, uint64_t header)
{
    auto sig = std::make_shared<Sig>();
    sig->setExtension(extension);
    sig->setHeaderLength(2);
    sig->setHeader(header);
    return sig;
}

TEST(BTreeTableClassSigTest, EqualHeaderJoinsTheStoredSignaturesExtras)
{
    auto mp3 = sigWith("mp3", 0x4944);
    auto aac = sigWith("aac", 0x4944);
    auto m4a = sigWith("m4a", 0x4944);
    BTreeTableClassSig table;
    table.insert(ItemTypeSig(mp3->header(), mp3.get()));
    table.insert(ItemTypeSig(0x4D5A, sigWith("exe", 0x4D5A).get()));
    EXPECT_TRUE(table.insert(ItemTypeSig(aac->header(), aac.get())));
    // Changed after the insert: the stored extra must still read "aac", which a shared pointer
    // would not.
    aac->setExtension("changed later");
    EXPECT_TRUE(table.insert(ItemTypeSig(m4a->header(), m4a.get())));

    ItemTypeSig* entry = table.retrieveKeyField(0x4944);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->sig(), mp3.get()) << "the first signature keeps the entry";
    ASSERT_EQ(mp3->extraExts().size(), 2u);
    EXPECT_NE(mp3->extraExts()[0].get(), aac.get()) << "the extra is a copy";
    EXPECT_EQ(mp3->extraExts()[0]->extension(), "aac") << "copied as it was when inserted";
    EXPECT_EQ(mp3->extraExts()[1]->extension(), "m4a");
    EXPECT_TRUE(aac->extraExts().empty());
    EXPECT_TRUE(m4a->extraExts().empty());
}

TEST(BTreeTableClassSigTest, LookupsAndDuplicatesWithoutSigMergeNothing)
{
    auto jpg = sigWith("jpg", 0xFFD8);
    BTreeTableClassSig table;
    table.insert(ItemTypeSig(0xFFD8, jpg.get()));
    table.insert(ItemTypeSig(0xFFD8, nullptr));
    // Repeated because a lookup that merged by mistake would leave extras behind, which the check
    // below would find.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.retrieveKeyField(0xFFD8)->sig(), jpg.get());
    EXPECT_EQ(table.retrieveKeyField(0xFFD9), nullptr);
    EXPECT_TRUE(jpg->extraExts().empty());
    // All bits set, so this marker can't be confused with the nullptr returned for a missing key.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(nilPtrSig), UINTPTR_MAX);
}

} // namespace
