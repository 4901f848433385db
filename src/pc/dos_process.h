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
// The arguments a DOS command tail stands for: its words, split at blanks
// and tabs; a tail of one blank means none.
std::vector<std::string> DosSplitTail(std::string_view tail);

// Builds the environment block from the host's and the PSP in the arena,
// with `tail` (" ART.ANS", cut to 126 bytes) as its command tail.
// False when the arena has no room (it always has at power-on).
bool DosProcessPowerOn(std::string_view tail);
uint16_t DosPsp();

// 4Bh AL=0: `program` is the absolute host path of an executable regular
// file (COMSPEC names a host program such as /bin/bash); no drive is
// searched for it. The parameter block holds the environment segment (0:
// the program's own) and the far address of the command tail. The child
// runs in the host folder of the DOS current directory. 0, 2 when there is
// no such program (a DOS path among them), 11 when it could not be started.
uint16_t DosExecProgram(std::string_view program, FarPtr parameterBlock);
// 4Dh: the last child's exit status (low byte).
uint8_t DosChildReturnCode();

}  // namespace pc
