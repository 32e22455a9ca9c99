/*
 * Hands a URL to xdg-open, either directly or, when running as root, through setpriv under the
 * invoking user's ids. open has commandFor choose the program, arguments and environment, then
 * passes them to start, which spawns the process and leaves a thread to reap it. Success means
 * only that the process was started; how xdg-open itself ends is not looked at.
 */
#include "DesktopOpener.h"

#include "Format.h"
#include "LogText.h"
#include "StartThread.h"
#include "SystemLog.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kXdgOpen = "/usr/bin/xdg-open";
const char* const kSetpriv = "/usr/bin/setpriv";

// What the user's desktop session needs from our environment; nothing else is passed on.
const char* const kSessionVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP", "LANG"};

// Uses lstat, so a symbolic link is judged by its own owner and not by that of its target.
bool ownedFolderOrSocket(const std::string& path, uid_t uid)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && st.st_uid == uid;
}

std::vector<std::string> userEnvironment(const InvokingUser& user)
{
    std::vector<std::string> env = {"HOME=" + user.home, "USER=" + user.name, "LOGNAME=" + user.name,
        "PATH=/usr/local/bin:/usr/bin:/bin"};
    for (const char* name : kSessionVariables)
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    // For uid 1000 this is /run/user/1000; the bus socket is looked for only once that folder is
    // known to belong to the user.
    std::string runtime = format("/run/user/%u", user.uid);
    if (ownedFolderOrSocket(runtime, user.uid)) {
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
        if (ownedFolderOrSocket(runtime + "/bus", user.uid))
            env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    }
    return env;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn;
// the closing null ends argv and envp.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::optional<DesktopOpener::Command> DesktopOpener::commandFor(const std::string& url, bool runningAsRoot,
    const std::optional<InvokingUser>& user)
{
    Command command;
    if (!runningAsRoot) {
        command.program = kXdgOpen;
        command.arguments = {"xdg-open", url};
        for (char** e = environ; e && *e; ++e)
            command.environment.emplace_back(*e);
        return command;
    }
    // A uid of 0 counts as unknown too, since switching to it would still leave the browser
    // running as root.
    if (!user || user->uid == 0)
        return std::nullopt;
    command.program = kSetpriv;
    command.arguments = {"setpriv", format("--reuid=%u", user->uid), format("--regid=%u", user->gid),
        "--init-groups", "--", kXdgOpen, url};
    command.environment = userEnvironment(*user);
    return command;
}

bool DesktopOpener::open(const std::string& url)
{
    auto command = commandFor(url, geteuid() == 0, InvokingUser::current());
    if (!command) {
        SystemLog::log(format("Not opening %@: the user who started the program is not known", LogText::escaped(url)));
        return false;
    }
    if (int error = start(*command)) {
        SystemLog::log(
            format("Could not start %@ to open %@, error: %d", command->program, LogText::escaped(url), error));
        return false;
    }
    return true;
}

int DesktopOpener::start(Command command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Closes everything from 3 up in the child, descriptors opened without close-on-exec included.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    // The signal mask and ignored signals survive exec, so the child gets an empty mask and
    // default SIGPIPE and SIGCHLD whatever this process has set.
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    auto argv = pointers(command.arguments);
    auto envp = pointers(command.environment);
    pid_t pid = 0;
    int error = posix_spawn(&pid, command.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return error;
    // Without a wait the ended child would stay a zombie; a thread does it so the caller need not
    // block until the child exits.
    StartThread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    });
    return 0;
}
