#include "host/window/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace host::window {

bool ChildTerminalAvailable()
{
    return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

pid_t ChildStart(const ChildSpec& child, bool withTerminal, std::error_code& error)
{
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
    // The child gets default signal handling, whatever this process ignores
    // while it waits (Ctrl-C) or SDL has installed.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaddset(&defaults, s);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    int rc    = posix_spawn(&pid, child.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = std::error_code(rc, std::generic_category());
        return -1;
    }
    return pid;
}

int ChildResult(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return -1;
}

TerminalLoan::TerminalLoan(bool withTerminal) : withTerminal(withTerminal)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    if (withTerminal) {
        haveModes = tcgetattr(STDIN_FILENO, &modes) == 0;
    }
}

TerminalLoan::~TerminalLoan()
{
    if (withTerminal) {
        // Taking the foreground back from a background group would stop this
        // process with SIGTTOU; it is blocked for the moment it takes.
        sigset_t block, old;
        sigemptyset(&block);
        sigaddset(&block, SIGTTOU);
        sigprocmask(SIG_BLOCK, &block, &old);
        if (tcgetpgrp(STDIN_FILENO) != getpgrp()) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
        }
        if (haveModes) {
            tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        }
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
}

}  // namespace host::window
