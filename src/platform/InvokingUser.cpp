/*
 * Finds the user behind a pkexec or sudo start by reading the uid from the environment and looking
 * it up in the password database.
 */
#include "InvokingUser.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::optional<uid_t> parseUid(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    unsigned long long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so value stays small enough that the next multiplication
        // cannot overflow, however long the text is.
        if (value >= static_cast<uid_t>(-1)) // (uid_t)-1 is "no user"
            return std::nullopt;
    }
    return static_cast<uid_t>(value);
}

} // namespace

std::optional<uid_t> InvokingUser::uidFromEnvironment(const char* pkexecUid, const char* sudoUid)
{
    // A PKEXEC_UID that is set but malformed yields no user; SUDO_UID is consulted only when the
    // first is unset or empty.
    if (pkexecUid && *pkexecUid)
        return parseUid(pkexecUid);
    return parseUid(sudoUid);
}

std::optional<InvokingUser> InvokingUser::lookUp(uid_t uid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    // The strings of the entry lie in buffer, so they are copied out before it goes.
    InvokingUser user;
    user.uid = found->pw_uid;
    user.gid = found->pw_gid;
    user.name = found->pw_name ? found->pw_name : "";
    user.home = found->pw_dir ? found->pw_dir : "";
    return user;
}

std::optional<InvokingUser> InvokingUser::current()
{
    auto uid = uidFromEnvironment(std::getenv("PKEXEC_UID"), std::getenv("SUDO_UID"));
    if (!uid)
        return std::nullopt;
    return lookUp(*uid);
}
