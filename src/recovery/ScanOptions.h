#pragma once

#include "Array.h"

#include <cstdint>
#include <string>

// What a scan thread reads of the options array the controller starts it with. The arrays
// hold boxed numbers, strings and the array of the selected signatures at fixed places, and
// end with the resume tail (the resume position, then "auto") when a raw search is resumed.
// An element that is missing or of the wrong kind counts as not asked and is logged; no
// element past the array's end is read.
struct ScanOptions {
    // volumeScanOptions [0]: 1 runs the HFS+ deleted-file scan.
    int doFileSystemScan = 0;
    // Whether the thread runs a raw search: by the thread's own reading of its element, and
    // only with a signature array to search for.
    bool rawSearchAsked = false;
    ArrayRef signatures;
    // 1 photo method, 0 catalogue method, anything else no carving loop.
    int searchMethod = -1;
    // treeScanOptions [0], as given ("" when it is no string); advancedScan when it is
    // "Advanced Scan", the normal scan for any other value.
    std::string scanMode;
    bool advancedScan = false;
    // The array's last element is the string "auto"; the position before it (0 when that
    // is no number).
    bool autoCrashRecovery = false;
    uint64_t resumePosition = 0;

    // The resume tail alone.
    static ScanOptions resumeOf(const ArrayRef& options);
    // volumeScanOptions [doFileSystemScan, doSignatureSearch, signatures, searchMethod]: the
    // HFS+ thread searches when doSignatureSearch is 1, the FAT thread when it is not 0.
    static ScanOptions forHfsVolume(const ArrayRef& volumeScanOptions);
    static ScanOptions forFatVolume(const ArrayRef& volumeScanOptions);
    // diskScanOptions [signatures, searchMethod]: always a raw search.
    static ScanOptions forDisk(const ArrayRef& diskScanOptions);
    // treeScanOptions [scan mode, doSignatureSearch, signatures]: a raw search when
    // doSignatureSearch is not 0, by both methods in one pass.
    static ScanOptions forTree(const ArrayRef& treeScanOptions);
};
