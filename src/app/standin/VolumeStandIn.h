#pragma once

// STAND-IN, to be removed when Volume lands: the controller then holds a Volume for
// selectedVolume, with these members among its own.

#include "standin/DMediaStandIn.h"

#include <atomic>

struct NewDir;

class VolumeStandIn : public DMediaStandIn {
public:
    using DMediaStandIn::DMediaStandIn;

    NewDir* dirRoot = nullptr;               // the recovered tree, none before a scan
    std::atomic<bool> scanInfoSaved{false};  // no session needs saving at quit

    // Main thread: a ready record goes to updateProgress.
    void myTimerFireMethod() override;
};
