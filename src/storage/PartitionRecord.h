#pragma once

#include "Dict.h"

#include <cstdint>
#include <string>

class DMedia;

// The record of one HFS+ or HFSX partition of a disk, as the partition list shows it and a
// Volume is made from: "Volume Start" and "Volume Size In Sectors" (unsigned 64-bit
// sectors), "Volume Name", "Volume Scan Type" (0 for a partition-map entry, 1 for a volume
// the lost-volume search found), the disk's "Path", "Model", "Serial" and "Revision", and
// "Content" "Apple_HFS" (for HFSX too).
class PartitionRecord {
public:
    static DictRef make(const DMedia& disk, uint64_t start, uint64_t sizeInSectors, const std::string& name,
        int scanType = 0);
};
