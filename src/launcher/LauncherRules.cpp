/*
 * Maps what the launcher observes to its next step and builds the texts it shows or mails, keeping
 * no state. The delegate asks decide at each look and once more before launching, then passes the
 * start's status to outcomeOf and, for an error, to the text builders.
 */
#include "LauncherRules.h"

#include "Format.h"

LauncherRules::Watch LauncherRules::decide(bool mainRunning, bool positionFileThere)
{
    // The file is tested first, so its absence ends the watch even while the main program runs.
    if (!positionFileThere)
        return Watch::Quit;
    return mainRunning ? Watch::KeepWatching : Watch::StartCountdown;
}

std::string LauncherRules::secondsText(int seconds)
{
    return format(seconds >= 2 ? "%d Seconds" : "%d Second", seconds);
}

LauncherRules::Launch LauncherRules::outcomeOf(int status)
{
    if (status == 0)
        return Launch::Terminate;
    return status == kToolEnvironmentError ? Launch::StayIdle : Launch::ShowError;
}

std::string LauncherRules::errorBody(int status)
{
    return format("There was an error in launching Vyn Vivariri Divariro\nErrorCode:%d", status);
}

std::string LauncherRules::errorMailSubject(int status)
{
    return format("Error Launching Vyn Recovery Softwarer, errorCode: %d", status);
}

namespace {

std::string percentEscaped(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 0x80 up positive, as the shift must give a table index of
    // 0 to 15. A space becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : text) {
        // The @ stays plain for the address, while ?, & and = are escaped so that a subject cannot
        // start another field of the URL.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '@') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

std::string LauncherRules::mailtoUrl(const std::string& address, const std::string& subject)
{
    return "mailto:" + percentEscaped(address) + "?SUBJECT=" + percentEscaped(subject) + "&BODY=" +
        percentEscaped("Hi");
}
