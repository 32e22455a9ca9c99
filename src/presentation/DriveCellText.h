#pragma once

#include "Dict.h"

#include <string>
#include <vector>

// The text lines of the drive-list, partition-list and found-volume cells, from the row's
// record. Pure; any thread.
class DriveCellText {
public:
    // "Size: " and the size in bytes, in KB, MB or GB in double precision.
    static std::string sizeLine(uint64_t bytes);
    // "File System: ..." by "Content" and "journaled".
    static std::string fileSystemLine(const Dict& record);
    // A disk's name: "device model", "device serial", "device revision", an absent one empty.
    static std::string diskTitle(const Dict& record);
    // "Volumes Contained: %ld" of the disk's "Children Volume Array".
    static std::string volumeCountLine(const Dict& record);
    // "Start Sector: %@ (%@ in disk)": "Volume Start" and its byte position.
    static std::string startLine(const Dict& record);

    // A drive-list row is a volume row when its record has "WhetherVolume".
    static bool isVolumeRow(const Dict& record) { return record.contains("WhetherVolume"); }

    // The title of a drive-list row: the volume's name, or the disk's.
    static std::string driveListTitle(const Dict& record);

    // The lines top to bottom, the title first.
    static std::vector<std::string> driveListLines(const Dict& record);
    static std::vector<std::string> partitionListLines(const Dict& record);
    static std::vector<std::string> foundVolumeLines(const Dict& record);
};
