/*
 * Builds each cell's text from a record through small line builders that the three lists share.
 * The drive list mixes disks and volumes, so it tests the kind of row first and picks matching
 * lines; the other two lists treat every record as a volume. The order of the returned lines
 * matters, as the first one is drawn as the title.
 */
#include "DriveCellText.h"

#include "Array.h"
#include "Format.h"
#include "SizeText.h"

std::string DriveCellText::sizeLine(uint64_t bytes)
{
    return "Size: " + SizeText::inDoublePrecision(bytes);
}

std::string DriveCellText::fileSystemLine(const Dict& record)
{
    std::string content = record.stringForKey("Content");
    // Only the exact text "Yes" counts as journaled, and only the two HFS types look at it.
    bool journaled = record.stringForKey("journaled") == "Yes";
    if (content == "Apple_HFS")
        return journaled ? "File System: Mac OS Extended (Journaled)" : "File System: Mac OS Extended";
    if (content == "Apple_HFSX")
        return journaled ? "File System: Mac OS Extended (Case Sensitive, Journaled)"
                         : "File System: Mac OS Extended (Case Sensitive)";
    if (content == "FAT12" || content == "FAT16" || content == "FAT32")
        return "File System: " + content;
    // Any other content, a missing one included, is shown as a dash.
    return "File System: -";
}

std::string DriveCellText::diskTitle(const Dict& record)
{
    // The two spaces stay even when a part is absent, so a missing serial leaves two spaces in a
    // row.
    return format("%@ %@ %@", record.stringForKey("device model"), record.stringForKey("device serial"),
        record.stringForKey("device revision"));
}

std::string DriveCellText::volumeCountLine(const Dict& record)
{
    ArrayRef children = record.objectForKey("Children Volume Array").array();
    return format("Volumes Contained: %ld", children ? children->count() : size_t(0));
}

std::string DriveCellText::startLine(const Dict& record)
{
    uint64_t start = record.uint64ForKey("Volume Start");
    // The start counts blocks, not bytes: block 2048 with 512-byte blocks lies at byte 1048576.
    uint64_t bytes = start * record.uint64ForKey("Preferred Block Size");
    return format("Start Sector: %@ (%@ in disk)", Value::unsignedInteger(start), SizeText::inDoublePrecision(bytes));
}

std::string DriveCellText::driveListTitle(const Dict& record)
{
    return isVolumeRow(record) ? record.stringForKey("Volume Name") : diskTitle(record);
}

std::vector<std::string> DriveCellText::driveListLines(const Dict& record)
{
    bool volume = isVolumeRow(record);
    // Both kinds of row give five lines, so a row height worked out for five fits either.
    return {driveListTitle(record), volume ? "Type: Volume" : "Type: Disk",
        format("Mount Point: %@", record.stringForKey("Path")), sizeLine(record.uint64ForKey("Size")),
        volume ? fileSystemLine(record) : volumeCountLine(record)};
}

std::vector<std::string> DriveCellText::partitionListLines(const Dict& record)
{
    return {record.stringForKey("Volume Name"), "Type: Volume", sizeLine(record.uint64ForKey("Size")),
        fileSystemLine(record)};
}

std::vector<std::string> DriveCellText::foundVolumeLines(const Dict& record)
{
    return {record.stringForKey("Volume Name"), "Type: Volume", startLine(record),
        sizeLine(record.uint64ForKey("Size")), fileSystemLine(record)};
}
