#pragma once

#include "Array.h"
#include "RecoverySessionFile.h"

#include <optional>
#include <string>

class Volume;

// Whether the disk or volume of an opened session is present in this run, and at which
// device path. Only devices of the drive list are read (silently, first sectors only), and a
// device path read from the file is read from only once the drive list has it: a session of
// a disk that is not found reads nothing. Any thread; the arrays are not changed.
class SessionDiskCheck {
public:
    struct Result {
        bool driveNotConnected = false;
        bool volumeNotConnected = false;
        bool foundDrivePathIsDifferent = false;
        int foundDriveDictArrayIndex = -1;
        int foundVolumeDictArrayIndex = -1;
        // The device path the session's reads use from now on: the stored one or where the
        // disk is now; none when it is not present.
        std::optional<std::string> devicePath;
        // A mounted volume's: the disk that now holds it.
        std::optional<std::string> parentDrivePath;
    };

    // The check by the Volume's volumeScanType: a mounted volume (2) by checkVolumeAvailability,
    // the other kinds with stored sectors by checkDriveAvailability, without them by whether
    // the drive list has the stored path at all.
    static Result check(const Volume& volume, const RecoverySessionFile::ScanState& state,
        const ArrayRef& driveDictArray, const ArrayRef& volumeDictArray);

    // The first volume record of the size and name of volume, and among those first one
    // whose disk's sectors 0 to 4 are first5Sectors.
    static Result checkVolumeAvailability(const Volume& volume, const std::optional<std::vector<uint8_t>>& first5Sectors,
        const ArrayRef& volumeDictArray);
    // The first drive record that can hold volume and whose sectors 0 to 4 are first5Sectors.
    static Result checkDriveAvailability(const Volume& volume, const std::vector<uint8_t>& first5Sectors,
        const ArrayRef& driveDictArray);
    // Whether the disk found is at another path than the stored one.
    static void checkDrivePath(const Volume& volume, Result& result);

    // Puts what was found into the session: the Volume's path and read path (none when the
    // disk is not present), and, for a disk found at another path, that path as every
    // partition and found-volume record's "Path".
    static void apply(const Result& result, Volume& volume, RecoverySessionFile::ScanState& state);
};
