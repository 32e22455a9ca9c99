#pragma once

#include "Dict.h"

#include <cstdint>
#include <string>

// The texts shown when a scan is set up and started: the range screen's size and slider
// labels, the scan's status line and the start time.
class ScanStartTexts {
public:
    // The bytes of the area to search: sector count times sector size, in 64 bits.
    static uint64_t areaBytes(uint64_t sizeInSect, uint32_t bytesInSector);
    // The area's size, zero as "0 KB" (textFieldSizeOfRawScanDrvVol).
    static std::string areaSize(uint64_t areaBytes);
    // The bytes up to a slider at percent: the area's bytes in single precision, times
    // percent, divided by 100, truncated. A 2 TB area then moves in steps of about 130 KB,
    // far below the two decimals shown.
    static uint64_t sliderBytes(uint64_t areaBytes, float percent);
    // A slider's label: "25% 500.00 MB", zero bytes as "0 KB".
    static std::string sliderStatus(uint64_t areaBytes, float percent);

    // What is scanned: the Volume's name when it has one; else a drive record's "device
    // model", "device serial" and "device revision" joined by blanks, "-" for one it lacks;
    // else empty.
    static std::string nameOfScanned(const std::string& volumeName, const DictRef& record);
    // mainScanStatus of a scan of scanMode 0 to 5 over what is named; another scanMode keeps
    // the previous text.
    static std::string mainScanStatus(int scanMode, const std::string& name, const std::string& previous);
    // seconds since the epoch as local time, "%Y-%m-%d %H:%M:%S".
    static std::string startTime(double seconds);
};
