/*
 * Supplies the folder a session panel starts in, falling back from Desktop to home to "/", and a
 * proposed file name built from a broken-down local time.
 */
#include "SessionPanelDefaults.h"

#include "DataSaving.h"
#include "Format.h"
#include "ProductVariant.h"

#include <cstdio>
#include <sys/stat.h>

std::string SessionPanelDefaults::startFolder()
{
    std::string home = DataSaving::startFolder();
    if (home.empty())
        return "/";
    std::string desktop = home + (home.back() == '/' ? "" : "/") + "Desktop";
    struct stat st {};
    return stat(desktop.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? desktop : home;
}

std::string SessionPanelDefaults::defaultName(int usingWhichPart, const std::tm& t)
{
    static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December"};
    // Hours 0 and 12 both give 12, and 19 gives 7.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    // The month index is wrapped into 0 to 11, so even -1 stays inside the table.
    char date[64];
    std::snprintf(date, sizeof date, "%s %02d, %04d, %d_%02d_%02d %s", months[(t.tm_mon % 12 + 12) % 12], t.tm_mday,
        t.tm_year + 1900, hour12, t.tm_min, t.tm_sec, t.tm_hour < 12 ? "AM" : "PM");
    return format(ProductVariant::sessionNameFormat(usingWhichPart), std::string(date));
}
