#pragma once

#include "Dict.h"

// A partition record of a disk's partition list, or a found-volume record of the lost-volume
// search, completed from the disk's drive record before it is shown or scanned: "Preferred
// Block Size" the disk's sector size, "Size" the record's "Volume Size In Sectors" times it
// (bytes), and the disk's "IOBundleResourceFile" and "bundle path".
class PartitionRecordCompletion {
public:
    static void complete(Dict& record, const Dict& disk);
};
