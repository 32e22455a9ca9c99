#pragma once

#include "Array.h"
#include "DriveList.h"
#include "MediaRegistry.h"
#include "MountTable.h"

#include <string>

// Builds the drive list from the media registry and the mount table: one drive record per
// writable disk, one volume record per mounted HFS+, HFSX or FAT volume on them, volumes
// attached to their disks, icons settled. No Qt; any one thread (the controller builds on the
// drive-list loading's worker, so a slow disk does not hold the interface).
//
// Drive record keys: "Path" ("/dev/<name>"), "Size", "Preferred Block Size", "Content",
// "device model", "device serial", "device revision", the registry's identity facts it
// found ("Physical Interconnect", "Vendor Name", ...), "CFBundleIdentifier",
// "IOBundleResourceFile", "bundle path", "WhetherDiskDict", "Children Volume Array" (when
// it has listed volumes), "Volume and Drive Index", and the registry's "Whole", "BSD Major",
// "BSD Minor" and "Whole Disk BSD Name", which stand in for the shape of device names.
// Volume record keys: those of the flattened partition and "WhetherVolume", "Volume Name",
// "Mounted Path", "Content", "fileSystem" (0 HFS+, 1 FAT), "journaled", "HFSVolumeStart",
// "supportFileSystemRecovery", and when a disk claims it "Parent Drive Path", "Index of
// child Volume", "Total Volumes in a disk", "Volume and Drive Index".
class DriveListBuilder {
public:
    // iconFolder: the folder of our storage artwork ("bundle path" of the registry's icon
    // identifier); "bundle path" is "nil" when it is empty or no folder.
    DriveListBuilder(const MediaRegistry& registry, const MountTable& mountTable, std::string iconFolder);

    // Empties the arrays and runs every step in order; gives the three arrays to publish.
    DriveList initialDriveList();

    // The steps, in the order initialDriveList runs them after discovery.
    // One flattened record per media property list into responseFindMedia.
    void sortDriveFinderResponse();
    // Partition records matched with their mounts by device number; unmounted ones dropped;
    // a copy of a disk record for each file system mounted from a whole disk, appended after.
    void rearrangeDriveFinderResponse();
    // The identity texts of the disk records trimmed of spaces and tabs, "-" when absent.
    void truncateDriveModelNumber();
    // Drive records to driveDictArray; volumes by their file system (checked on the device)
    // to volumeDictArray and volumeDictArrayHFSOnly; others, and records without an icon
    // identifier or a sector size the reads accept, nowhere. Then attaches, runs the
    // whole-disk FAT check and settles the icons.
    void separateDrvVol();
    void attachVolumesToDrives();
    void fixBundleResource();
    void getDrvVolIconPaths();

    // Does the volume lie on the drive? Its disk is the drive's disk.
    static bool volumeBelongsToDrive(const Dict& volume, const Dict& drive);

    ArrayRef responseDriveFinder = Array::make();   // media property lists (FindMediaMain)
    ArrayRef finalArrayForVolumes = Array::make();  // mount entries (volumeList)
    ArrayRef responseFindMedia = Array::make();     // flattened records, edited by the steps
    ArrayRef driveDictArray = Array::make();
    ArrayRef volumeDictArray = Array::make();
    ArrayRef volumeDictArrayHFSOnly = Array::make();

private:
    const MediaRegistry& registry_;
    const MountTable& mountTable_;
    std::string iconFolder_;
};
