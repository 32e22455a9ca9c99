#pragma once

#include <QString>

#include <cstdint>

// The texts of the tree outline's columns. A null string stands for a cell that shows
// nothing.
class TreeColumnTexts {
public:
    // A node's date: " - " for 0; an HFS+ date (isFATEntry 0) or a packed FAT date and time
    // (isFATEntry 1) otherwise; nothing for any other isFATEntry.
    static QString dateText(uint32_t value, uint8_t isFATEntry);
    // Seconds after 1904-01-01 00:00:00 GMT, in the machine's time zone, as
    // "2009-03-07 14:05:09".
    static QString hfsDateText(uint32_t value);
    // The packed FAT date (upper 16 bits) and time (lower 16) as "2007-3-9 8:5:10"; "-" when
    // the month is not 1 to 12, the day is 0, the hour is past 23 or the minute past 59.
    static QString getStringForDOSDate(uint32_t value);
    // "N.A." for 0, "Good" for 1, "Bad" for 2, nothing otherwise; and the tool tip's words.
    static QString completeText(uint8_t complete);
    static QString completeToolTip(uint8_t complete);
    // The size rule of the tables: zero reads "0 KB".
    static QString sizeText(uint64_t bytes);
    // The name as the "Files" tool tip gives it: "%@ [%d]" with the number of children for
    // an extension folder of the file-types view, the name alone otherwise.
    static QString nameText(const QString& name, bool appendChildrenArrayCount, uint32_t childrenArrayCount);
};
