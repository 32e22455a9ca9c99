#pragma once

// STAND-IN, to be removed when DMedia gets its progress hand-over: the controller then holds a
// DMedia for selectedDrive and these members are DMedia's own.

#include "DMedia.h"
#include "ControllerServices.h"
#include "Dict.h"

#include <atomic>

// The progress hand-over of a scanning object. The worker prepares a record only while the
// ready flag is clear: it empties dataUpdate, fills it and sets the flag (release). The tick's
// myTimerFireMethod, on the main thread, hands a ready record to the controller and clears the
// flag (acquire, then release), so the worker never writes the record while it is read.
class DMediaStandIn : public DMedia {
public:
    using DMedia::DMedia;

    DictRef dataUpdate = Dict::make();
    bool timerFireMethodCanRun() const { return ready_.load(std::memory_order_acquire); }
    void setTimerFireMethodCanRun(bool ready) { ready_.store(ready, std::memory_order_release); }
    void setTimerFireMethodCanRunAlt(const Value& ready) { setTimerFireMethodCanRun(ready.number().boolValue()); }

    // Main thread: a ready record goes to updateVolumeScanProgress.
    virtual void myTimerFireMethod();

protected:
    void handOver(void (ControllerServices::*handler)(const DictRef&));

private:
    std::atomic<bool> ready_{false};
};
