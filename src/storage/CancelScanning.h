#pragma once

#include <atomic>

// The stop request of a scan: the thread that stops a scan raises it, the scan thread's
// walks (the validators among them) poll it and end early. Cleared when a scan starts.
extern std::atomic<bool> bCancelScanning;
