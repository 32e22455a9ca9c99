/*
 * Defines two process-wide flags, both false until some code sets them.
 */
#include "AppGlobals.h"

std::atomic<bool> autoStartAfterRawCrash{false};
std::atomic<bool> scanIsRunning{false};
