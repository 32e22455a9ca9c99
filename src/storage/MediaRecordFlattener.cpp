/*
 * Folds a medium's property dictionaries into one record with fixed keys. flatten walks them in
 * order and sorts each key by valueRequired; take stores kept and renamed keys, and opened
 * dictionaries are passed through it one level deep. After each dictionary applyInterconnectRule
 * may overwrite the identity texts, and empty texts become "-". That makes the order of the
 * dictionaries matter, since take does not replace a key already present.
 */
#include "MediaRecordFlattener.h"

#include <set>
#include <vector>

namespace {

const std::set<std::string>& keptKeys()
{
    // With the device number and the disk a medium lies on, which replace every rule that
    // read the shape of a device name.
    static const std::set<std::string> keys = {"Preferred Block Size", "Size", "CFBundleIdentifier",
        "IOBundleResourceFile", "Physical Interconnect", "Vendor Identification", "Product Identification",
        "Product Revision Level", "Vendor Name", "Product Name", "device model", "device serial", "device revision",
        "Whole", "BSD Major", "BSD Minor", "Whole Disk BSD Name"};
    return keys;
}

const std::set<std::string>& renamedKeys()
{
    static const std::set<std::string> keys = {"Content", "BSD Name", "Model", "Serial Number", "Revision"};
    return keys;
}

const std::set<std::string>& openedKeys()
{
    static const std::set<std::string> keys = {"IOMediaIcon", "Protocol Characteristics", "Device Characteristics",
        "Card Characteristics", "IOClass"};
    return keys;
}

// The presence test is made on the key as stored, so "Model" and a ready-made "device model"
// compete for one place and the first met stays. An opened key found inside an opened dictionary
// falls to the default and is dropped.
void take(Dict& record, const std::string& key, const Value& value)
{
    switch (MediaRecordFlattener::valueRequired(key)) {
    case 1:
        if (!record.contains(key))
            record.setObject(value, key);
        break;
    case 2: {
        Value renamed;
        std::string newKey = MediaRecordFlattener::newKeyForKey(key, renamed, value);
        if (!newKey.empty() && !record.contains(newKey))
            record.setObject(renamed, newKey);
        break;
    }
    default:
        break;
    }
}

} // namespace

// The three sets share no key, so the order of the tests does not affect the class.
int MediaRecordFlattener::valueRequired(const std::string& key)
{
    if (renamedKeys().count(key))
        return 2;
    if (keptKeys().count(key))
        return 1;
    if (openedKeys().count(key))
        return 3;
    return 0;
}

std::string MediaRecordFlattener::newKeyForKey(const std::string& key, Value& newValue, const Value& oldValue)
{
    if (key == "Content") {
        const std::string& content = oldValue.string();
        // The comparisons are exact and case-sensitive; text that matches none of the three passes
        // through unchanged.
        if (content == "48465300-0000-11AA-AA11-00306543ECAC")
            newValue = "Apple_HFS";
        else if (content == "Windows_FAT_32")
            newValue = "FAT32";
        else if (content == "Windows_FAT_16")
            newValue = "FAT16";
        else
            newValue = oldValue;
        return key;
    }
    if (key == "BSD Name") {
        // "disk2" is stored as "/dev/disk2".
        newValue = "/dev/" + oldValue.string();
        return "Path";
    }
    if (key == "Model" || key == "Serial Number" || key == "Revision") {
        newValue = oldValue;
        return key == "Model" ? "device model" : key == "Serial Number" ? "device serial" : "device revision";
    }
    // The empty key tells take to store nothing.
    return {};
}

DictRef MediaRecordFlattener::flatten(const Array& mediaPropertyList)
{
    auto record = Dict::make();
    for (const Value& item : mediaPropertyList.items()) {
        DictRef properties = item.dict();
        if (!properties)
            continue;
        for (const auto& [key, value] : properties->items()) {
            if (valueRequired(key) != 3) {
                take(*record, key, value);
                continue;
            }
            // A value under an opened key that is not a dictionary adds nothing to the record.
            if (DictRef inner = value.dict())
                for (const auto& [innerKey, innerValue] : inner->items())
                    take(*record, innerKey, innerValue);
        }
        // Once the interconnect is known this runs again after each later dictionary, because the
        // vendor and product keys it copies from may arrive only with an ancestor.
        if (record->contains("Physical Interconnect"))
            applyInterconnectRule(*record);
        // The keys are gathered first so that the record is not changed while it is being walked.
        // A "-" then counts as present: take will not replace it with a later dictionary's text,
        // though the interconnect rule still can.
        std::vector<std::string> empty;
        for (const auto& [key, value] : record->items())
            if (value.description().empty())
                empty.push_back(key);
        for (const auto& key : empty)
            record->setObject("-", key);
    }
    return record;
}

void MediaRecordFlattener::applyInterconnectRule(Dict& record)
{
    // Unlike take, this overwrites: a "device model" that came from "Model" gives way to the
    // interconnect's source. A missing source leaves the target as it was.
    auto copy = [&](const char* from, const char* to) {
        if (record.contains(from))
            record.setObject(record.objectForKey(from), to);
    };
    std::string interconnect = record.stringForKey("Physical Interconnect");
    if (interconnect == "USB") {
        copy("Vendor Identification", "device model");
        copy("Product Identification", "device serial");
    } else if (interconnect == "SATA") {
        // No "device serial" is copied for SATA, so one taken from "Serial Number" stays.
        copy("Product Name", "device model");
    } else {
        // "SAS", "Secure Digital" and every other interconnect alike.
        copy("Vendor Name", "device model");
        copy("Product Name", "device serial");
    }
    copy("Product Revision Level", "device revision");
}
