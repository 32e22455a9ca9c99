#pragma once

class AppPaths;

// Starts the launcher of the product variant from its fixed place beside the main program,
// detached; the status of the start (0 started, -1 refused or not a trusted program).
int HelperLauncherMain(const AppPaths& paths, int usingWhichPart);
