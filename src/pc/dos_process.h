#pragma once

#include "pc/memory.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The running program's PSP and environment, and program start (4Bh) as a
// child process of the host.
namespace pc {

constexpr uint16_t kEnvironmentMaxBytes = 32768;  // as DOS limits a block

// The environment block DOS keeps: "NAME=value" strings, each ended by a
// zero byte, then one more zero byte; names as they are. Entries that would
// pass the size limit are left out, COMSPEC, PATH and HOME only when one
// alone is too big. COMSPEC is added when absent (any case):
// `shell` (the user's $SHELL) or, when that is empty, /bin/sh.
std::vector<uint8_t> DosBuildEnvironment(const std::vector<std::string>& hostEnvironment,
                                         std::string_view shell);
// The arguments a DOS command tail stands for: its words, split at blanks
// and tabs; a tail of one blank means none.
std::vector<std::string> DosSplitTail(std::string_view tail);

// Builds the environment block from the host's and the PSP in the arena,
// with `tail` (" ART.ANS", cut to 126 bytes) as its command tail.
// False when the arena has no room (it always has at power-on).
bool DosProcessPowerOn(std::string_view tail);
uint16_t DosPsp();

// Why the last 4Bh did not run its program, beyond the DOS error code: what
// the host knows and DOS has no code for.
enum class DosExecFailure {
    None,              // it ran (or failed for a DOS reason: memory, say)
    NoProgram,         // the path names no program (error 2 or 3)
    NoTerminal,        // an interactive program and no terminal to run it in (11)
    NoChildProcesses,  // the host runs no child processes (1)
    NotStarted,        // the host could not start it (11)
};

// 4Bh AL=0: `program` is the absolute host path of an executable regular
// file (COMSPEC names a host program such as /bin/bash); no drive is
// searched for it. The parameter block holds the environment segment (0:
// the program's own) and the far address of the command tail. The child
// runs in the host folder of the DOS current directory. 0, 2 when there is
// no such program (a DOS path among them), 11 when it could not be started,
// 1 when the host runs no children; DosLastExecFailure says why. Started
// with no arguments, bash and dash get a start-up file of ours
// (pc/dos_shell_rc.h), removed when the child ends.
uint16_t DosExecProgram(std::string_view program, FarPtr parameterBlock);
// 4Dh: the last child's exit status (low byte).
uint8_t DosChildReturnCode();
DosExecFailure DosLastExecFailure();

}  // namespace pc
