#include "sysprobe/shell_escape.h"

#include "dos/exec.h"
#include "dos/runtime.h"
#include "pc/machine.h"
#include "textui/console.h"
#include "textui/primitives.h"

#include <string>
#include <vector>

namespace {

// Every text F5 shows, the shell's prompt included.
struct FailureText {
    ExecFailure failure;
    const char* text;
};
constexpr struct {
    const char* loading  = "Loading up COMMAND.COM...";
    const char* typeExit = "Please type EXIT to return to quibview";
    const char* environmentFull =
        "the DOS environment (32 KiB) was full: the shell started without ";
    // The interpreter's prompt: "quibview v1.0 shell" over the current
    // directory. DOS shells take it from PROMPT; POSIX shells from PS1 (bash
    // and dash through the start-up file exec gives them).
    const char* dosPrompt   = "quibview v1.0 shell$_$P$G";
    const char* posixPrompt = "quibview v1.0 shell\\n\\w> ";
    // Why no shell ran, when the user can do something about it; each fits
    // the notice window's 64 columns.
    FailureText failures[4] = {
        {      ExecFailure::NoTerminal,        "no terminal to run a shell in"},
        {       ExecFailure::NoProgram,      "COMSPEC names no program to run"},
        {ExecFailure::NoChildProcesses,        "no shell can be run from here"},
        {      ExecFailure::NotStarted, "the shell in COMSPEC could not start"},
    };
} kTexts;

constexpr int kNoticeMs = 1500;

// The reason to show for a failed start; null for none.
const char* FailureReason(ExecFailure failure, bool haveComspec)
{
    // A missing COMSPEC fails without a word, as it always has.
    if (failure == ExecFailure::NoProgram && !haveComspec) {
        return nullptr;
    }
    for (const FailureText& f : kTexts.failures) {
        if (f.failure == failure) {
            return f.text;
        }
    }
    return nullptr;
}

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
    ConsoleWrite(kTexts.loading);
    ConsoleWriteLn();
    ConsoleWrite(kTexts.typeExit);
    ConsoleWriteLn();
    ConsoleDelay(kNoticeMs);
    ConsoleWindow(1, 1, 80, 25);
    ConsoleClear();

    DosSwapVectors();
    // The prompt goes through the child's environment: a POSIX shell would
    // run a "/C prompt ..." tail as a file name.
    const DosEnvironmentSetting prompt[] = {
        {"PROMPT",   kTexts.dosPrompt},
        {   "PS1", kTexts.posixPrompt}
    };
    std::vector<std::string> leftOut;
    ShortString<255> comspec = DosGetEnv("COMSPEC");
    uint16_t error           = DosExecWithEnvironment(comspec.View(), " ", prompt, leftOut);
    DosLastResult();
    DosSwapVectors();
    if (error == 0 && !leftOut.empty()) {
        pc::PcSayLater(kTexts.environmentFull + NameList(leftOut));
    }
    const char* reason =
        error != 0 ? FailureReason(DosLastExecFailure(), !comspec.View().empty()) : nullptr;
    if (reason != nullptr) {
        // On the notice's third row, where the screen has just been cleared.
        ConsoleWindow(9, 18, 72, 22);
        ConsoleGotoXY(1, 3);
        ConsoleWrite(reason);
        ConsoleDelay(kNoticeMs);
        ConsoleWindow(1, 1, 80, 25);
    }

    HideCursor();
    ConsoleClear();
}
