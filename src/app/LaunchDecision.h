#pragma once

#include "RequestFiles.h"

#include <string>

class AlertPresenter;
class AppPaths;

// What the program does once it has finished launching, the first case that applies:
//   - started with "auto": resume the raw search at once;
//   - "openFile.dat" in the application folder: open the session it names (it is deleted;
//     one that fails its checks opens nothing);
//   - both snapshot files in the snapshot folder: ask "Resume Recovery?"; YES resumes, NO
//     deletes them;
//   - otherwise nothing.
// Folders that are not trusted (see TrustedFolder) are passed over as if empty.
class LaunchDecision {
public:
    enum class Action { ResumeAutoRecovery, OpenSession, Nothing };
    struct Result {
        Action action = Action::Nothing;
        std::string sessionPath;
    };

    static Result decide(bool autoStart, const AppPaths& paths, const RequestFiles::Rules& rules, AlertPresenter& alerts);
};
