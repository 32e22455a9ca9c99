#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// The user who started the program through pkexec or sudo, to whom what the program hands
// over (recovered files, a browser window) belongs rather than to root.
class InvokingUser {
public:
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    std::string home;

    // PKEXEC_UID, else SUDO_UID: a plain decimal user id; anything else counts as absent.
    static std::optional<uid_t> uidFromEnvironment(const char* pkexecUid, const char* sudoUid);
    // The password-database entry of uid; none when it has no entry.
    static std::optional<InvokingUser> lookUp(uid_t uid);
    // Both, from this process's environment.
    static std::optional<InvokingUser> current();
};
