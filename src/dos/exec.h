#pragma once

// The command line, the environment and running a child program, through
// the DOS run time.

#include "pc/memory.h"
#include "textui/short_string.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Word `index` (from 1) of the program's command tail, words split at
// blanks and tabs; empty when there are fewer.
ShortString<127> DosParamStr(uint8_t index);
ShortString<255> DosGetEnv(std::string_view name);  // case-insensitive; empty when absent
// Runs `path` with the command tail as a child and waits; 0 or the DOS error.
uint16_t DosExec(std::string_view path, std::string_view tail);
// The same with the program's environment plus (or with replaced) settings.
// What does not fit in a DOS environment (32 KiB) is left out, never
// COMSPEC, PATH or HOME, the settings before any other entry; `leftOut`
// gets the names of the entries left out, in order.
struct DosEnvironmentSetting {
    const char* name;
    const char* value;
};
uint16_t DosExecWithEnvironment(std::string_view path, std::string_view tail,
                                const DosEnvironmentSetting* settings, size_t count,
                                std::vector<std::string>& leftOut);
template <size_t N>
uint16_t DosExecWithEnvironment(std::string_view path, std::string_view tail,
                                const DosEnvironmentSetting (&settings)[N],
                                std::vector<std::string>& leftOut)
{
    return DosExecWithEnvironment(path, tail, settings, N, leftOut);
}
template <size_t N>
uint16_t DosExecWithEnvironment(std::string_view path, std::string_view tail,
                                const DosEnvironmentSetting (&settings)[N])
{
    std::vector<std::string> leftOut;
    return DosExecWithEnvironment(path, tail, settings, N, leftOut);
}
void DosSwapVectors();

// Why the last DosExec... failed, beyond its DOS error code.
enum class ExecFailure {
    None,              // it ran, or failed for a reason DOS names alone (memory)
    NoProgram,         // the path names no program
    NoTerminal,        // no terminal for an interactive program to run in
    NoChildProcesses,  // programs cannot be run here at all
    NotStarted,        // the program is there but could not be started
};
ExecFailure DosLastExecFailure();
