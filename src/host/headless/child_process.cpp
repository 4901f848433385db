#include "host/headless/child_process.h"

#include "host/child_spawn.h"

namespace host::headless {

int RunChildProcess(const ChildSpec& child)
{
    std::error_code error;
    pid_t pid = SpawnChild(child, true, error);
    // A child that could not run its program at all (chdir or exec failed
    // after the fork) exits 127, as a shell reports it.
    return pid < 0 ? -1 : WaitChild(pid);
}

}  // namespace host::headless
