/*
 * Hands the questionnaire's name, help texts and entry function to the launcher, whose return
 * value becomes the exit code of the process.
 */
#include "appform/quib_app.h"
#include "launcher/launcher.h"

namespace {

constexpr ProgramInfo kQuibApp = {
    "quib-app",
    "[FOLDER]",
    "The art group's membership questionnaire. The answer file is written into\n"
    "FOLDER; without it, into the current folder.",
    "  Enter ends an answer, Esc leaves it empty, Backspace erases;\n"
    "  any key ends the closing picture",
    false,
};

}  // namespace

int main(int argc, char** argv)
{
    return LaunchProgram(argc, argv, kQuibApp, QuibAppMain);
}
