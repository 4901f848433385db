/*
 * Tells whether the terminal can be lent to a child, lends it, and turns a wait status into one
 * number. A TerminalLoan spans the child's run: its constructor ignores the keyboard's signals and
 * saves the terminal modes, and its destructor takes the foreground back, then restores modes and
 * signal handling.
 */
#include "host/window/child_process.h"

#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace host::window {

bool ChildTerminalAvailable()
{
    return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

int ChildResult(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        // A child ended by SIGKILL, signal 9, gives 137.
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
        // Unblocked only after tcsetattr, which can raise SIGTTOU too.
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
}

}  // namespace host::window
