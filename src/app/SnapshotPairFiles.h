#pragma once

#include "RequestFiles.h"

class AppPaths;

// The auto-recovery snapshot pair beside the program, as the controller makes it before a
// raw search's loop starts and deletes it when the scan is post-processed. Only in a
// TrustedFolder: a folder anyone else could write to is left alone (logged).
class SnapshotPairFiles {
public:
    // Deletes whatever stands under the two names and makes both files anew, empty (0600).
    static bool makeEmpty(const AppPaths& paths, const RequestFiles::Rules& rules);
    static void remove(const AppPaths& paths, const RequestFiles::Rules& rules);
};
