// A program of its own that references no archivable class but through ArchivableClasses: in a
// static-library link it gets only what that one call pulls in, as a program that reads
// sessions without making a disk object first would.
#include "ArchiveClassRegistry.h"
#include "ArchivableClasses.h"
#include "Array.h"
#include "ForgedRecord.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchivableClasses, OneCallAtStartUpMakesTheArchivesOfEveryClassReadable)
{
    auto extent = std::make_shared<ForgedRecord>("Extent", [](KeyedArchiver& coder) {
        coder.encodeInt32(5, "startBlock");
        coder.encodeInt32(-2, "blockCount");
    });
    auto media = std::make_shared<ForgedRecord>("DMedia", [](KeyedArchiver& coder) {
        coder.encodeObject(std::string("/dev/sdz"), "path");
        coder.encodeObject(Value::unsignedInteger(4096), "sizeInSect");
    });
    Value archived = Array::make({Value(extent), Value(media)});
    std::vector<uint8_t> bytes = KeyedArchiver::archivedDataWithRootObject(archived);

    UnarchiveResult before = KeyedUnarchiver::unarchiveObjectWithData(bytes);
    EXPECT_FALSE(before.ok()) << "nothing registered yet";

    ArchivableClasses::registerAll();
    UnarchiveResult after = KeyedUnarchiver::unarchiveObjectWithData(bytes);
    ASSERT_TRUE(after.ok()) << after.error;
    ArrayRef objects = after.root.array();
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->count(), 2u);
    EXPECT_EQ(objects->objectAtIndex(0).object()->className(), "Extent");
    EXPECT_EQ(objects->objectAtIndex(1).object()->className(), "DMedia");
    // Decoded by the real classes, the objects archive again as they were made.
    EXPECT_EQ(KeyedArchiver::archivedXMLWithRootObject(after.root), KeyedArchiver::archivedXMLWithRootObject(archived));

    for (const char* name : {"Extent", "DMedia", "Volume", "Sig", "SigNode"})
        EXPECT_TRUE(ArchiveClassRegistry::decoderForClass(name)) << name;
}

} // namespace
