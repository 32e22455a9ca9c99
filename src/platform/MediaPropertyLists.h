#pragma once

#include "BlockDevice.h"
#include "Dict.h"

#include <string>

// Presents the facts of a block device under the registry's key names (see MediaRegistry).
class MediaPropertyLists {
public:
    // The medium's own dictionary.
    static DictRef mediumProperties(const BlockDevice& d);
    // The dictionary of the device that holds the disk; nullptr when nothing is known of it.
    static DictRef deviceProperties(const BlockDevice& d);

    // "Content": the partition scheme of a disk, the partition type of a partition (GPT
    // types as upper-case GUIDs, MBR types by name), "" when unknown.
    static std::string contentName(const BlockDevice& d);
    // "Physical Interconnect"; "" when the bus is unknown.
    static std::string interconnectName(BlockDevice::Bus bus);
};
