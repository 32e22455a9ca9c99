#pragma once

#include <string>
#include <string_view>

// Text from outside (paths, names, messages of other programs) as it may stand in a log line:
// a name with a line break in it cannot forge a second line, nor one with terminal escapes
// rewrite the screen of whoever reads the log.
class LogText {
public:
    // Control characters (C0, DEL and C1) become \n, \r, \t or \xNN, bytes that are no UTF-8
    // \xNN, and a backslash \\, so that what was escaped reads back apart from what was not.
    // Everything else stays as it is.
    static std::string escaped(std::string_view outside);
};
