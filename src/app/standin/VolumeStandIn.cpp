/*
 * Sends the inherited hand-over to updateProgress instead of the volume-scan handler.
 */
#include "standin/VolumeStandIn.h"

void VolumeStandIn::myTimerFireMethod()
{
    handOver(&ControllerServices::updateProgress);
}
