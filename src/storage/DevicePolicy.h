#pragma once

#include <string>

struct stat;

// Which devices the reads may read, decided on the descriptor that was opened, never on
// the name before the open: a path swapped between a look and the open gives nothing.
// Block devices are read; tests, which read disk images, can admit regular files too. A
// path from a session or snapshot file is outside input and must pass here.
class DevicePolicy {
public:
    // Opens an absolute path read-only, close-on-exec and non-blocking (a FIFO cannot hold
    // the open), and keeps the descriptor when fstat shows a kind the reads may read; opened
    // receives that fstat. The descriptor, or -1 with error set (EACCES for a kind refused).
    static int openForReading(const std::string& path, struct stat& opened, int& error);
    // Tests read disk images: with this set, regular files are accepted too.
    static void setAcceptImageFiles(bool accept);
    static bool acceptImageFiles();
};
