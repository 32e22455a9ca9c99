#pragma once

// Which scan the signature screen's Next starts (rawSearchMode), from what is to be scanned,
// the goal and whether a catalogue is loaded, and what comes before the start.
struct RawSearchModeChoice {
    // The values of rawSearchMode, each naming the worker thread and its options array.
    enum Mode {
        volumeFileSystemScan = 0,             // scanForDeletedFiles, file-system recovery only
        volumeFileSystemAndSignatureScan = 1, // scanForDeletedFiles, then the signature search
        volumeSignatureScan = 2,              // scanForDeletedFiles, signature search only
        diskSignatureScan = 3,                // scanForDeletedFilesDisk
        treeAndSignatureScan = 4,             // startMakingTree, then the signature search
        treeScan = 5,                         // startMakingTree only
    };
    enum class Then {
        Nothing,              // no scan for this kind of Volume: rawSearchMode is left as it was
        Start,                // start at once
        RangeScreenWhenAsked, // the range screen first when the raw-search box is ticked
    };

    int rawSearchMode = 0;
    Then then = Then::Nothing;

    // volumeScanType: 0 partition-table entry, 1 found volume, 2 mounted volume, 3 whole
    // disk. hasCatalogue: the loaded catalogue holds a category (Skip empties it, which asks
    // for a scan without signatures).
    static RawSearchModeChoice choose(int volumeScanType, bool supportsFileSystemRecovery, int scanMode,
        bool hasCatalogue, int rawSearchMode);
};
