/*
 * Hands out one shared mount table, built on the first call.
 */
#include "MountTable.h"

#include "LinuxMountTable.h"

const MountTable& MountTable::system()
{
    static const LinuxMountTable table("/");
    return table;
}
