#pragma once

#include "host/host.h"

namespace host::headless {

// Runs the child with this process's standard input, output and error and
// waits for it: its exit status, 128 + the signal that ended it, or -1 when
// it could not be started.
int RunChildProcess(const ChildSpec& child);

}  // namespace host::headless
