#pragma once

#include "host/host.h"

#include <signal.h>
#include <sys/types.h>
#include <system_error>
#include <termios.h>

// Running a child (the shell of F5) from the window host, with the terminal
// the program was started from handed to it.
namespace host::window {

// True when standard input is a terminal whose foreground is this process's
// group: only then is there a terminal to hand over. A program started from
// a desktop menu, or in the background with `&`, has none.
bool ChildTerminalAvailable();

// The child itself starts through host::SpawnChild (host/child_spawn.h).

// The result RunChild reports for a wait status: the exit status, or 128
// plus the signal that ended the child, as shells count.
int ChildResult(int waitStatus);

// While it lives the child owns the terminal: Ctrl-C and Ctrl-\ typed there
// are the child's, not this process's. On destruction the terminal's modes
// are restored as they were and its foreground is this process's group
// again (a job-control shell takes the foreground for itself).
class TerminalLoan {
  public:
    explicit TerminalLoan(bool withTerminal);
    TerminalLoan(const TerminalLoan&)            = delete;
    TerminalLoan& operator=(const TerminalLoan&) = delete;
    ~TerminalLoan();

  private:
    bool withTerminal;
    bool haveModes = false;
    termios modes{};
    struct sigaction oldInterrupt {};
    struct sigaction oldQuit {};
};

}  // namespace host::window
