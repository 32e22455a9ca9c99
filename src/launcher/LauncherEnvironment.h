#pragma once

#include "Kavro_Recovery_Software_HelperAppDelegate.h"
#include "TrustedFolder.h"

#include <memory>
#include <string>

class ProgramLock;

// The launcher of one product variant as it runs: the snapshot folder found through
// SnapshotPlace from the main program's bin/, the locks in it, the start of the main program
// through ProgramStart. Main thread.
class LauncherEnvironment {
public:
    LauncherEnvironment(const std::string& mainExecutable, const std::string& snapshotFolder, int part, uid_t owner,
        const TrustedFolder::FolderCheck& check = {});
    ~LauncherEnvironment();

    // Whether this launcher holds its own lock: when another launcher of the variant runs,
    // this one has nothing to do.
    bool alone() const;
    // The delegate's seams over this folder; alert, openUrl, terminate and makeTimer are the
    // caller's.
    void fill(Kavro_Recovery_Software_HelperAppDelegate::Environment& environment) const;
    // How the main program is started (tests record it).
    std::function<int(const std::string& path, const std::vector<std::string>& arguments)> start;

private:
    std::string mainExecutable_;
    int part_;
    std::shared_ptr<TrustedFolder> folder_;
    std::unique_ptr<ProgramLock> lock_;
};
