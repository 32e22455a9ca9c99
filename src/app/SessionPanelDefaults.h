#pragma once

#include <ctime>
#include <string>

// Where the session panels open and the name the save panel proposes.
class SessionPanelDefaults {
public:
    // The Desktop folder of the user who started the program (never root's when it was
    // started through pkexec or sudo), or that home itself when it has none.
    static std::string startFolder();
    // The variant's name with the date in the form "MMMM dd, yyyy, h_mm_ss a", in English:
    // "Vyn recovery session March 03, 2014, 7_05_09 PM".
    static std::string defaultName(int usingWhichPart, const std::tm& localTime);
};
