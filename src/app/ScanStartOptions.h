#pragma once

#include "Array.h"
#include "SigCatalogue.h"

#include <cstdint>
#include <optional>

class Volume;

// The one place the options arrays of the scan threads and the arguments of the lost-volume
// search are built. Every element is a boxed number, a string or the array of the marked
// file types (the catalogue's own SigNodes, which the thread copies into its own array).
class ScanStartOptions {
public:
    // A scan thread's body on the Volume, with the options array it is handed.
    struct ScanStart {
        void (Volume::*body)(const ArrayRef&) = nullptr;
        ArrayRef options;
    };

    // The carving method of the goal: 0 catalogue method (scanMode 0 and 1), 1 photo method
    // (2 and 3), -1 any other.
    static int searchMethod(int scanMode);

    // The thread and options of rawSearchMode 0 to 5 (none for another value):
    //   0 scanForDeletedFiles      [1, 0]
    //   1 scanForDeletedFiles      [1, 1, marked, searchMethod]
    //   2 scanForDeletedFiles      [0, 1, marked, searchMethod]
    //   3 scanForDeletedFilesDisk  [marked, searchMethod]
    //   4 startMakingTree          [scan kind, 1, marked]
    //   5 startMakingTree          [scan kind, 0]
    // The scan kind is "Advanced Scan" for treeScanMode 1, else "Normal Scan". A resumed
    // search (resumePosition given) appends the resume tail [resumePosition, "auto"] to modes
    // 1 to 4; modes 0 and 5 search nothing to resume and get none.
    static std::optional<ScanStart> forRawSearchMode(int rawSearchMode, int scanMode, int treeScanMode,
        const SigNodeArray& marked, std::optional<uint64_t> resumePosition = std::nullopt);

    // The file types of a catalogue whose extension is one of the strings of extensions (a
    // resumed search's), categories in order and each category's types in order; an
    // extension the catalogue no longer holds gives none.
    static SigNodeArray fileTypesWithExtensions(const SigCatalogue& catalogue, const ArrayRef& extensions);

    // volumeSearchArguments of DMedia::initializeForVolumeThoroughScan: the list the search
    // fills with found-volume records, then the rows of its live table. The caller keeps both.
    static ArrayRef volumeSearchArguments(const ArrayRef& partitionScanListDictArray,
        const ArrayRef& volumeScanFoundArray);
};
