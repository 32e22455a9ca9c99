/*
 * Checks how the property dictionaries of a medium and of the devices above it become one flat
 * record. The tests go from single keys, which are classed and renamed, through a whole list
 * flattened into one record, to the rule that picks model, serial and revision by the kind of
 * connection. That last rule works on the renamed keys, so it depends on the steps before it.
 */
#include "MediaRecordFlattener.h"
#include "ValuePrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaRecordFlattener, KeysAreKeptRenamedOpenedOrDropped)
{
    // The renamed key is returned and its value comes back through the second argument. Content is
    // matched exactly: the identifier in upper case becomes "Apple_HFS", the same one in lower
    // case stays as it is, and so does "DOS_FAT_32".
    struct Case {
        const char* key;
        const char* value;
        const char* newKey; // "" when the key is not renamed
        const char* newValue;
    } renames[] = {
        {"BSD Name", "nvme0n1p2", "Path", "/dev/nvme0n1p2"},
        {"Content", "48465300-0000-11AA-AA11-00306543ECAC", "Content", "Apple_HFS"},
        {"Content", "Windows_FAT_32", "Content", "FAT32"},
        {"Content", "Windows_FAT_16", "Content", "FAT16"},
        {"Content", "DOS_FAT_32", "Content", "DOS_FAT_32"},
        {"Content", "48465300-0000-11aa-aa11-00306543ecac", "Content", "48465300-0000-11aa-aa11-00306543ecac"},
        {"Model", "M", "device model", "M"},
        {"Serial Number", "S", "device serial", "S"},
        {"Revision", "R", "device revision", "R"},
        {"Size", "1", "", "untouched"},
        {"Writable", "1", "", "untouched"},
    };
    for (const auto& c : renames) {
        // Set beforehand so that a key that is not renamed can be seen to leave the value alone.
        Value out = "untouched";
        EXPECT_EQ(MediaRecordFlattener::newKeyForKey(c.key, out, c.value), c.newKey) << c.key;
        EXPECT_EQ(out, Value(c.newValue)) << c.key;
    }
    // The classes are 0 for dropped, 1 for kept, 2 for renamed and 3 for a dictionary to be
    // opened. "device serial" is already a new name and is therefore kept, not renamed again.
    struct Class {
        const char* key;
        int keyClass;
    } classes[] = {{"BSD Name", 2}, {"Serial Number", 2}, {"Size", 1}, {"Whole Disk BSD Name", 1}, {"BSD Major", 1},
        {"device serial", 1}, {"IOMediaIcon", 3}, {"Card Characteristics", 3}, {"Writable", 0},
        {"Physical Interconnect Location", 0}, {"Partition ID", 0}};
    for (const auto& c : classes)
        EXPECT_EQ(MediaRecordFlattener::valueRequired(c.key), c.keyClass) << c.key;
}

TEST(MediaRecordFlattener, TheFirstValueFoundWinsFromTheMediumUp)
{
    // Ordered from the partition up to the device. Size shows the rule: 1024 from "sda1" stays and
    // 4096 from "sda" is ignored. The string among the dictionaries, and the string where an icon
    // dictionary is expected, are passed over.
    Array list{
        Dict::make({{"BSD Name", "sda1"}, {"Size", Value::unsignedInteger(1024)}, {"Content", ""},
            {"Writable", Value::boolean(true)},
            {"IOMediaIcon", Dict::make({{"CFBundleIdentifier", "vyn.storage-icons"}, {"IOBundleResourceFile", "Internal.svg"},
                                {"Nested", Dict::make({{"Size", Value::unsignedInteger(5)}})}})}}),
        Dict::make({{"BSD Name", "sda"}, {"Size", Value::unsignedInteger(4096)}, {"Content", "GUID_partition_scheme"},
            {"Preferred Block Size", Value::unsignedInteger(512)}, {"IOMediaIcon", "not a dictionary"},
            {"IOClass", Dict::make({{"IOBundleResourceFile", "Other.svg"}})}}),
        Value("not a dictionary"),
        Dict::make({{"Protocol Characteristics",
            Dict::make({{"Physical Interconnect", "SATA"}, {"Physical Interconnect Location", "Internal"}})},
            {"Device Characteristics", Dict::make({{"Product Name", ""}, {"Serial Number", "  KS1\t"}})}}),
    };
    DictRef record = MediaRecordFlattener::flatten(list);
    // "Writable" and "Physical Interconnect Location" are missing because their class is 0. The
    // serial keeps its blanks and tab: flattening does not trim.
    EXPECT_EQ(Value(record), Value(Dict::make({
                                 {"Path", "/dev/sda1"},
                                 {"Size", Value::unsignedInteger(1024)},
                                 // Emptied to "-" after the medium's own dictionary, so the disk's does not replace it.
                                 {"Content", "-"},
                                 {"CFBundleIdentifier", "vyn.storage-icons"},
                                 {"IOBundleResourceFile", "Internal.svg"},
                                 {"Preferred Block Size", Value::unsignedInteger(512)},
                                 {"Physical Interconnect", "SATA"},
                                 {"Product Name", "-"},
                                 // SATA takes the model from the (empty) product name.
                                 {"device model", "-"},
                                 {"device serial", "  KS1\t"},
                             })));
}

TEST(MediaRecordFlattener, InterconnectRuleNamesTheDisk)
{
    // Each possible source has its own value, so the result tells which field was read.
    const Dict facts{{"Vendor Identification", "VI"}, {"Product Identification", "PI"}, {"Vendor Name", "VN"},
        {"Product Name", "PN"}, {"Product Revision Level", "PRL"}, {"device model", "m"}, {"device serial", "s"},
        {"device revision", "r"}};
    struct Case {
        const char* interconnect;
        const char* model;
        const char* serial;
    } cases[] = {
        {"USB", "VI", "PI"},
        {"SAS", "VN", "PN"},
        {"Secure Digital", "VN", "PN"},
        {"SATA", "PN", "s"},
        {"PCI-Express", "VN", "PN"},
        {"Virtual Interface", "VN", "PN"},
    };
    for (const auto& c : cases) {
        // The rule changes the record in place, so every case starts from a fresh copy. SATA
        // replaces just the model and revision; its serial "s" was there before.
        Dict record = facts;
        record.setObject(c.interconnect, "Physical Interconnect");
        MediaRecordFlattener::applyInterconnectRule(record);
        EXPECT_EQ(record.stringForKey("device model"), c.model) << c.interconnect;
        EXPECT_EQ(record.stringForKey("device serial"), c.serial) << c.interconnect;
        EXPECT_EQ(record.stringForKey("device revision"), "PRL") << c.interconnect;

        // Without the source fields the old model and serial must survive, and no empty revision
        // may be added.
        Dict bare{{"Physical Interconnect", c.interconnect}, {"device model", "m"}, {"device serial", "s"}};
        MediaRecordFlattener::applyInterconnectRule(bare);
        EXPECT_EQ(bare.stringForKey("device model"), "m") << "no source, no change: " << c.interconnect;
        EXPECT_EQ(bare.stringForKey("device serial"), "s") << c.interconnect;
        EXPECT_FALSE(bare.contains("device revision")) << c.interconnect;
    }
}

} // namespace
