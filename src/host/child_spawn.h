#pragma once

#include "host/host.h"

#include <sys/types.h>
#include <system_error>

// Starting the child of RunChild, shared by the hosts.
namespace host {

// Starts the child with default signal handling and no blocked signals,
// whatever this process ignores (a file-size limit, Ctrl-C while it waits).
// With the terminal it inherits this process's standard streams and group,
// as a command run by a shell would. Without, it starts in a session of its
// own with standard input from /dev/null, so a shell ends at once. Returns
// the pid, or -1 with `error` when it could not be started (no such file, a
// working directory that is gone).
pid_t SpawnChild(const ChildSpec& child, bool withTerminal, std::error_code& error);

// Waits for the child; its exit status, or 128 plus the signal that ended
// it, as shells count; -1 when it cannot be waited for.
int WaitChild(pid_t pid);

}  // namespace host
