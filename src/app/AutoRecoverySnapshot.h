#pragma once

#include "AppPaths.h"
#include "RequestFiles.h"
#include "SnapshotData.h"
#include "SnapshotReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Volume;

// The controller's side of the auto-recovery snapshot of a raw search: the pair written while
// the scan waits on its pause, then the launcher started; the pair deleted when the scan is
// post-processed. The work runs on a thread of its own and reaches the interface only
// through the hooks.
class AutoRecoverySnapshot {
public:
    struct Hooks {
        // The saving sheet shown (true) or ended; the main thread, waited for.
        std::function<void(bool shown)> savingSheet;
        // "!Error" / "Cannot create file at selected path"; the main thread, waited for.
        std::function<void()> cannotCreate;
        // HelperLauncherMain; its status is only logged.
        std::function<int()> startLauncher;
        // bringMainWindowToFront, posted without waiting.
        std::function<void()> bringToFront;
    };
    struct Scan {
        std::shared_ptr<Volume> volume;
        SnapshotData::ScanState state;
        // The unit the position file starts with: the resume position of a resumed search.
        uint64_t firstUnit = 0;
        bool resumed = false;
    };

    // rawScanStartedThread: saveScanInfoAutoRecovery, the pause cleared, the launcher, the
    // window to the front.
    static void rawScanStartedThread(const AppPaths& paths, const RequestFiles::Rules& rules, const Scan& scan,
        const Hooks& hooks);
    // Writes the pair from the Volume, which must not change meanwhile. False, logged, when
    // it could not be written.
    static bool saveScanInfoAutoRecovery(const AppPaths& paths, const RequestFiles::Rules& rules, const Scan& scan);
    // openScanInfoAutoRecovery: the snapshot of the folder with its tree rebuilt under a new
    // "Root", and the resume position. A data file that cannot be read is renamed aside with
    // its position file (".damaged"), so that it is neither asked about nor tried again, and
    // logged; none then. Any thread but the main one: the tree may be large.
    struct Loaded {
        SnapshotReader::Snapshot snapshot;
        uint64_t autoRecBeginSize = 0;
    };
    static std::optional<Loaded> openScanInfoAutoRecovery(const AppPaths& paths, const RequestFiles::Rules& rules);
    // Deletes both files.
    static void rawScanCompleted(const AppPaths& paths, const RequestFiles::Rules& rules);
};
