#pragma once

#include "Array.h"

// One build of the drive list: the drive records, the volume records (mounted partitions in
// registry order, then mounted whole disks) and the HFS+ and HFSX volume records among
// them. A volume record is one Dict shared by these arrays and by its disk's
// "Children Volume Array". Once published, nobody edits these arrays: a rebuild makes new ones.
struct DriveList {
    ArrayRef driveDictArray = Array::make();
    ArrayRef volumeDictArray = Array::make();
    ArrayRef volumeDictArrayHFSOnly = Array::make();
};
