#include "sysprobe/shell_escape.h"

#include "dos/runtime.h"
#include "textui/console.h"
#include "textui/primitives.h"

namespace {

// The interpreter's prompt: "quibview v1.0 shell" over the current directory.
// DOS shells take it from PROMPT; POSIX shells from PS1.
constexpr const char* kDosPrompt   = "quibview v1.0 shell$_$P$G";
constexpr const char* kPosixPrompt = "quibview v1.0 shell\\n\\w> ";

}  // namespace

void DropToDos()
{
    ConsoleWindow(9, 18, 72, 22);
    ConsoleTextBackground(0);
    ConsoleClear();
    ShowCursor();
    ConsoleWrite("Loading up COMMAND.COM...");
    ConsoleWriteLn();
    ConsoleWrite("Please type EXIT to return to quibview");
    ConsoleWriteLn();
    ConsoleDelay(1500);
    ConsoleWindow(1, 1, 80, 25);
    ConsoleClear();

    DosSwapVectors();
    // The prompt goes through the child's environment: a POSIX shell would
    // run a "/C prompt ..." tail as a file name.
    const DosEnvironmentSetting prompt[] = {
        {"PROMPT",   kDosPrompt},
        {   "PS1", kPosixPrompt}
    };
    DosExecWithEnvironment(DosGetEnv("COMSPEC").View(), " ", prompt);
    DosLastResult();
    DosSwapVectors();

    HideCursor();
    ConsoleClear();
}
