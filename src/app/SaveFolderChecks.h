#pragma once

#include "DeviceDisks.h"
#include "SavedNames.h"
#include "TargetFileSystem.h"

#include <cstdint>
#include <string>

// The checks of the folder chosen to save into, made on the main thread when the folder
// panel ends and before anything is written.
class SaveFolderChecks {
public:
    struct Verdict {
        // The alert that refuses the folder; no title when the folder may be used.
        std::string title = {};
        std::string text = {};
        bool refused() const { return !title.empty(); }
        bool canSaveSlashes = false;
        // No question before saving: the target's file system is native, or unknown.
        bool nativeTarget = false;
        SavedNames::Rules names = {};
    };

    // In order: a folder on the device being read (sourcePath, when it is a block device)
    // or on another partition of its disk; too little free space for markedData; a volume
    // that is not writable. Then the file system decides the naming rules and whether the
    // non-native question is asked; when it cannot be examined it counts as HFS+.
    static Verdict check(const std::string& folder, uint64_t markedData, const std::string& sourcePath,
        const DeviceDisks& disks);
    // The same, given what was found of the target.
    static Verdict check(const TargetFileSystem& target, uint64_t markedData, const std::string& sourcePath,
        const DeviceDisks& disks);
};
