/*
 * Passes a ready progress record to a controller handler, then clears the flag.
 */
#include "standin/DMediaStandIn.h"

void DMediaStandIn::myTimerFireMethod()
{
    handOver(&ControllerServices::updateVolumeScanProgress);
}

void DMediaStandIn::handOver(void (ControllerServices::*handler)(const DictRef&))
{
    if (!timerFireMethodCanRun())
        return;
    DictRef record = dataUpdate;
    ControllerServices::perform([handler, record](ControllerServices& c) { (c.*handler)(record); }, true);
    // Comes last, because a clear flag lets the worker refill the record.
    setTimerFireMethodCanRunAlt(Value::boolean(false));
}
