/*
 * Looks up the variant's launcher path and starts it without arguments.
 */
#include "HelperLauncherMain.h"

#include "AppPaths.h"
#include "ProgramStart.h"

int HelperLauncherMain(const AppPaths& paths, int usingWhichPart)
{
    return ProgramStart::start(paths.launcherExecutable(usingWhichPart), {});
}
