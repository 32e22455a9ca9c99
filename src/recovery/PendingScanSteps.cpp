#include "Volume.h"

// Steps whose own code is still to come; until then each finds nothing.

bool Volume::makeAdvTree()
{
    return true;
}
