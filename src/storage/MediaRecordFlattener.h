#pragma once

#include "Array.h"
#include "Dict.h"

#include <string>

// Turns one media property list (the medium's dictionary, then its ancestors', see
// MediaRegistry) into one flat record under the drive list's keys.
class MediaRecordFlattener {
public:
    // The class of a registry key: 0 drop, 1 keep, 2 rename (newKeyForKey), 3 open (a
    // dictionary value whose keys of class 1 and 2 count as if they stood at the top).
    static int valueRequired(const std::string& key);
    // The new key of a class-2 key, with its value stored in newValue: "BSD Name" becomes
    // "Path" "/dev/<name>", "Model", "Serial Number" and "Revision" become "device model",
    // "device serial" and "device revision", and "Content" keeps its key with the HFS+
    // partition type read as "Apple_HFS". "" for any other key, newValue untouched.
    static std::string newKeyForKey(const std::string& key, Value& newValue, const Value& oldValue);

    // The record of one list: dictionaries in order, the first value found for a key wins;
    // after each dictionary the interconnect rule, then "-" for every value whose text is empty.
    static DictRef flatten(const Array& mediaPropertyList);
    // The disk's identity texts by "Physical Interconnect": "device model" and "device
    // serial" from the interconnect's vendor and product facts, "device revision" from
    // "Product Revision Level"; each only when its source is in the record.
    static void applyInterconnectRule(Dict& record);
};
