/*
 * Turns a tree node's raw values into the words its columns and tool tips show. dateText picks the
 * conversion by isFATEntry; a value that cannot be shown as a date reads "-", while a null string
 * leaves the cell blank, which is a different outcome for callers that test isNull. The other
 * methods are independent lookups without shared state.
 */
#include "TreeColumnTexts.h"

#include "SizeText.h"

#include <ctime>

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kHfsToUnixSeconds = 2082844800;

} // namespace

QString TreeColumnTexts::dateText(uint32_t value, uint8_t isFATEntry)
{
    if (value == 0)
        return QStringLiteral(" - ");
    if (isFATEntry == 0)
        return hfsDateText(value);
    if (isFATEntry == 1)
        return getStringForDOSDate(value);
    return {};
}

QString TreeColumnTexts::hfsDateText(uint32_t value)
{
    // The subtraction is done in signed 64 bits, so dates before 1970 come out negative instead of
    // wrapping; 2082844800 itself gives 0, the start of 1970 in GMT.
    std::time_t seconds = static_cast<std::time_t>(static_cast<int64_t>(value) - kHfsToUnixSeconds);
    std::tm local{};
    char text[32];
    if (!localtime_r(&seconds, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return QStringLiteral("-");
    return QString::fromLatin1(text);
}

QString TreeColumnTexts::getStringForDOSDate(uint32_t value)
{
    // 0x366940A5 splits into 27, 3, 9, 8, 5 and 5, which reads "2007-3-9 8:5:10": years count from
    // 1980 and seconds are kept in units of two.
    uint32_t year = value >> 25;
    uint32_t month = (value >> 21) & 15;
    uint32_t day = (value >> 16) & 31;
    uint32_t hour = (value >> 11) & 31;
    uint32_t minute = (value >> 5) & 63;
    uint32_t seconds = 2 * (value & 31);
    if (month < 1 || month > 12 || day == 0 || hour > 23 || minute > 59)
        return QStringLiteral("-");
    return QStringLiteral("%1-%2-%3 %4:%5:%6").arg(year + 1980).arg(month).arg(day).arg(hour).arg(minute).arg(seconds);
}

QString TreeColumnTexts::completeText(uint8_t complete)
{
    switch (complete) {
    case 0:
        return QStringLiteral("N.A.");
    case 1:
        return QStringLiteral("Good");
    case 2:
        return QStringLiteral("Bad");
    default:
        return {};
    }
}

QString TreeColumnTexts::completeToolTip(uint8_t complete)
{
    switch (complete) {
    case 0:
        return QStringLiteral("Not Applicable");
    case 1:
        return QStringLiteral("Good");
    case 2:
        return QStringLiteral("Bad");
    default:
        return QStringLiteral("-");
    }
}

QString TreeColumnTexts::sizeText(uint64_t bytes)
{
    return QString::fromStdString(SizeText::inTables(bytes));
}

QString TreeColumnTexts::nameText(const QString& name, bool appendChildrenArrayCount, uint32_t childrenArrayCount)
{
    // One arg() for both, so a "%" in a name read from a disk is not taken for a marker.
    return appendChildrenArrayCount ? QStringLiteral("%1 [%2]").arg(name, QString::number(childrenArrayCount)) : name;
}
