#pragma once

#include <string>

// The launcher's decisions, apart from its windows and timers.
class LauncherRules {
public:
    enum class Watch { KeepWatching, StartCountdown, Quit };
    // One look: the position file gone ends the watch; the main program gone while the file
    // is there starts the countdown.
    static Watch decide(bool mainRunning, bool positionFileThere);

    // The seconds left as shown: "30 Seconds" ... "2 Seconds", "1 Second", "0 Second".
    static std::string secondsText(int seconds);

    enum class Launch { Terminate, StayIdle, ShowError };
    // What a start's status asks for: 0 done, the tool environment error nothing, any other
    // the error alert.
    static Launch outcomeOf(int status);
    static constexpr int kToolEnvironmentError = -60032;

    static std::string errorBody(int status);
    static std::string errorMailSubject(int status);
    // "mailto:<address>?SUBJECT=<subject>&BODY=Hi", each part percent-escaped (UTF-8).
    static std::string mailtoUrl(const std::string& address, const std::string& subject);
};
