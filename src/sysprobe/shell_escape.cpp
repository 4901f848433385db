#include "sysprobe/shell_escape.h"

#include "dos/runtime.h"
#include "pc/machine.h"
#include "textui/console.h"
#include "textui/primitives.h"

#include <string>
#include <vector>

namespace {

// The interpreter's prompt: "quibview v1.0 shell" over the current directory.
// DOS shells take it from PROMPT; POSIX shells from PS1.
constexpr const char* kDosPrompt   = "quibview v1.0 shell$_$P$G";
constexpr const char* kPosixPrompt = "quibview v1.0 shell\\n\\w> ";

// "PS1, QUIB_A and 3 more": names from the host, each and the list cut to
// a readable length.
std::string NameList(const std::vector<std::string>& names)
{
    constexpr size_t kShownNames = 4;
    constexpr size_t kNameBytes  = 40;
    std::string list;
    for (size_t i = 0; i < names.size() && i < kShownNames; i++) {
        list += i == 0 ? "" : ", ";
        list += names[i].size() > kNameBytes ? names[i].substr(0, kNameBytes) + "..." : names[i];
    }
    if (names.size() > kShownNames) {
        list += " and " + std::to_string(names.size() - kShownNames) + " more";
    }
    return list;
}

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
    std::vector<std::string> leftOut;
    uint16_t error = DosExecWithEnvironment(DosGetEnv("COMSPEC").View(), " ", prompt, leftOut);
    DosLastResult();
    DosSwapVectors();
    if (error == 0 && !leftOut.empty()) {
        pc::PcSayLater("the DOS environment (32 KiB) was full: the shell started without " +
                       NameList(leftOut));
    }

    HideCursor();
    ConsoleClear();
}
