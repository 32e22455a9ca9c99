#include "LaunchDecision.h"

#include "AlertPresenter.h"
#include "AppPaths.h"
#include "Strings.h"
#include "TrustedFolder.h"

LaunchDecision::Result LaunchDecision::decide(bool autoStart, const AppPaths& paths, const RequestFiles::Rules& rules,
    AlertPresenter& alerts)
{
    if (autoStart)
        return {Action::ResumeAutoRecovery, {}};

    RequestFiles::OpenRequest request = RequestFiles::takeOpenFileRequest(paths.applicationFolder, rules);
    if (request.status == RequestFiles::Status::Accepted)
        return {Action::OpenSession, request.sessionPath};
    if (request.status == RequestFiles::Status::Rejected)
        return {};
    if (request.status == RequestFiles::Status::FolderUntrusted)
        RequestFiles::logUntrustedFolderOnce(paths.applicationFolder);

    TrustedFolder bin = rules.trustedFolder(paths.snapshotFolder);
    std::string data = Strings::lastPathComponent(paths.snapshotDataFile());
    std::string info = Strings::lastPathComponent(paths.snapshotInfoFile());
    if (!bin.contains(data.c_str()) || !bin.contains(info.c_str()))
        return {};
    int answer = alerts.runModal("Resume Recovery?",
        "A previous recovery scan was not completed. Do you wish to resume that same scan?", {"YES", "NO"});
    if (answer == 0)
        return {Action::ResumeAutoRecovery, {}};
    bin.remove(data.c_str());
    bin.remove(info.c_str());
    return {};
}
