/*
 * Starts a program with posix_spawn and turns the way it ended into one number. SpawnChild
 * prepares the argument and environment arrays, the file actions and the signal attributes, and
 * returns a pid. WaitChild blocks on that pid until the process ends and reaps it, so it should be
 * called once for each child.
 */
#include "host/child_spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace host {

pid_t SpawnChild(const ChildSpec& child, bool withTerminal, std::error_code& error)
{
    // Both arrays borrow the strings of child, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(child.program.c_str()));
    for (const std::string& a : child.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : child.env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!child.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, child.workingDirectory.c_str());
    }
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (!withTerminal) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        flags |= POSIX_SPAWN_SETSID;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    // Exec keeps ignored signals ignored, so these are put back to their default action
    // explicitly.
    for (int s :
         {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ}) {
        sigaddset(&defaults, s);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without these flags the signal sets above would have no effect.
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    int rc    = posix_spawn(&pid, child.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself.
    if (rc != 0) {
        error = std::error_code(rc, std::generic_category());
        return -1;
    }
    return pid;
}

int WaitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // A child killed by signal 9 gives 128 + 9 = 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace host
