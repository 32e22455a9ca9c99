/*
 * Binds the delegate's questions to the locks and files of the snapshot folder, and its launch to
 * the start function. The constructor sets up the launcher's own lock, which alone() reports on;
 * fill then hands out closures that look again at each call, so the delegate sees the current
 * state.
 */
#include "LauncherEnvironment.h"

#include "AppPaths.h"
#include "ProgramLock.h"
#include "ProgramStart.h"
#include "SnapshotPlace.h"

// lock_ is built from *folder_, so folder_ must stay declared before it.
LauncherEnvironment::LauncherEnvironment(const std::string& mainExecutable, const std::string& snapshotFolder,
    int part, uid_t owner, const TrustedFolder::FolderCheck& check)
    : start([](const std::string& path, const std::vector<std::string>& arguments) {
          return ProgramStart::start(path, arguments);
      }),
      mainExecutable_(mainExecutable), part_(part),
      folder_(std::make_shared<TrustedFolder>(snapshotFolder, owner, check)),
      lock_(std::make_unique<ProgramLock>(*folder_, AppPaths::launcherLockName(part)))
{
}

LauncherEnvironment::~LauncherEnvironment() = default;

bool LauncherEnvironment::alone() const
{
    return lock_->held();
}

void LauncherEnvironment::fill(Kavro_Recovery_Software_HelperAppDelegate::Environment& environment) const
{
    // The closures share the folder and copy the rest, so they do not depend on this object. A
    // start function replaced after fill is not seen by an environment already filled.
    auto folder = folder_;
    const std::string mainLock = AppPaths::mainLockName(part_);
    environment.mainRunning = [folder, mainLock] { return ProgramLock::heldElsewhere(*folder, mainLock); };
    environment.positionFileThere = [folder] { return folder->contains(SnapshotPlace::infoFileName); };
    environment.launchMainProgram = [start = start, path = mainExecutable_] { return start(path, {"kavro", "auto"}); };
}
