#include "launcher/launcher.h"

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "launcher/command_line.h"
#include "launcher/display_hosts.h"
#include "pc/machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

std::string ProgramName(int argc, char** argv)
{
    if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0') {
        return "quibview";
    }
    const char* slash = std::strrchr(argv[0], '/');
    return slash != nullptr ? slash + 1 : argv[0];
}

std::string CurrentFolder()
{
    std::string buf(4096, '\0');
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        return "/";
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

const char* Env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// Powers on the PC on `host`; false after a one-line message on stderr.
// Warnings go to `warning` when the caller shows them later (an interactive
// host has taken the screen), else straight to stderr.
bool PowerOn(host::Host& host, const std::string& name, const StartPlace& place,
             std::string* laterWarning = nullptr)
{
    pc::PowerOnOptions options;
    options.drives      = Env("QUIB_DRIVES");
    options.startFolder = CurrentFolder();
    options.homeFolder  = Env("HOME");
    options.startEntry  = place.entry;
    std::string error;
    std::string warning;
    bool ok          = pc::PcPowerOn(host, options, error, warning);
    std::string said = warning;
    if (!ok) {
        said += (said.empty() ? "" : "\n" + name + ": ") + error;
    }
    if (laterWarning != nullptr) {
        *laterWarning = said;
    } else if (!said.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), said.c_str());
    }
    return ok;
}

void PrintHelp(const ProgramInfo& program)
{
    std::printf("usage: %s [--help | --version]%s [--] %s\n"
                "%s\n"
                "\n"
                "keys:\n"
                "%s\n"
                "\n"
                "settings of the environment:\n"
                "  QUIB_DRIVES    the DOS drives, as \"C=/home/me/art;D=/\" (unset: C: your home\n"
                "                 folder, or the start folder outside it, and D: /)\n"
                "  QUIB_DISPLAY   terminal, window or headless (unset: a window when a display\n"
                "                 is reachable, else the terminal)\n"
                "  QUIB_SCRIPT    the key script of the headless display\n"
                "  QUIB_CHARSET   the terminal's characters: utf8, ascii or cp437\n"
                "  QUIB_FONT_DIR  a folder of PSF console fonts to draw with instead of the\n"
                "                 built-in VGA glyphs\n"
                "  QUIB_ASPECT    the window's shape: 1:1 or 4:3\n"
                "%s"
                "\n"
                "Exit status 2 is bad usage. More: man %s\n",
                program.name, program.sauceHelp != nullptr ? " [--sauce]" : "", program.argument,
                program.about, program.keys, program.sauceHelp != nullptr ? program.sauceHelp : "",
                program.name);
}

// What the program asked to say once the screen was given back.
void SayLaterLines(const std::string& name)
{
    for (const std::string& line : pc::PcTakeLaterLines()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
    }
}

// `launchFolder` is the working directory the process was started in: the
// script and the files it names count from there, wherever the program starts.
int RunHeadless(const std::string& name, const std::string& launchFolder, const StartPlace& place,
                void (*programMain)())
{
    std::string path = Env("QUIB_SCRIPT");
    if (path.empty()) {
        std::fprintf(stderr, "%s: QUIB_DISPLAY=headless needs QUIB_SCRIPT=FILE\n", name.c_str());
        return kExitUsage;
    }
    std::string text;
    std::string error;
    std::string where = path[0] == '/' ? path : launchFolder + "/" + path;
    if (!host::headless::ReadScriptFile(where, text, error)) {
        std::fprintf(stderr, "%s: cannot read script %s: %s\n", name.c_str(), path.c_str(),
                     error.c_str());
        return kExitUsage;
    }
    host::headless::Script script;
    if (!host::headless::ParseScript(text, launchFolder, script, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), path.c_str(), error.c_str());
        return kExitUsage;
    }
    host::headless::HeadlessHost host(std::move(script));
    if (!PowerOn(host, name, place)) {
        return kExitUsage;
    }
    int status = host.Run(programMain);
    SayLaterLines(name);
    if (status == host::headless::kExitDumpFailed) {
        std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), path.c_str(), host.Error().c_str());
    }
    pc::PcPowerOff();
    return status;
}

int RunInteractive(const std::string& name, const std::string& wanted, const StartPlace& place,
                   void (*programMain)())
{
    auto hosts = DisplayHosts();
    if (hosts.empty()) {
        std::fprintf(stderr,
                     "%s: no display host is built yet; set QUIB_DISPLAY=headless and "
                     "QUIB_SCRIPT=FILE\n",
                     name.c_str());
        return kExitUsage;
    }
    std::string error;
    for (const DisplayHostChoice& choice : hosts) {
        bool picked = wanted.empty() ? choice.available() : wanted == choice.name;
        if (!picked) {
            continue;
        }
        std::unique_ptr<host::Host> h = choice.open(error);
        if (h == nullptr && wanted.empty()) {
            continue;  // not here after all (SDL cannot reach the display): the next one
        }
        if (h == nullptr) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return kExitUsage;
        }
        std::string warning;
        if (!PowerOn(*h, name, place, &warning)) {
            h.reset();  // the terminal back first, so that the message stays
            std::fprintf(stderr, "%s: %s\n", name.c_str(), warning.c_str());
            return kExitUsage;
        }
        programMain();
        // The host closes first, while it still sees the display (the
        // terminal host leaves the program's last rows above the prompt);
        // the PC stays on until the process ends.
        h.reset();
        if (!warning.empty()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), warning.c_str());
        }
        SayLaterLines(name);
        return 0;  // the programs always end with status 0
    }
    std::string names;
    for (const DisplayHostChoice& choice : hosts) {
        names += names.empty() ? "" : ", ";
        names += choice.name;
    }
    if (wanted.empty() && !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    } else if (wanted.empty()) {
        std::fprintf(stderr,
                     "%s: no display to show on (neither a terminal nor a desktop); "
                     "QUIB_DISPLAY can be %s or headless\n",
                     name.c_str(), names.c_str());
    } else {
        std::fprintf(stderr, "%s: unknown QUIB_DISPLAY \"%s\"; it can be %s or headless\n",
                     name.c_str(), wanted.c_str(), names.c_str());
    }
    return kExitUsage;
}

}  // namespace

int LaunchProgram(int argc, char** argv, const ProgramInfo& program, void (*programMain)())
{
    std::string name = ProgramName(argc, argv);
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; i++) {
        args.emplace_back(argv[i]);
    }
    CommandLine line = ParseCommandLine(args, program.sauceHelp != nullptr);
    switch (line.action) {
    case CommandAction::CommandHelp: PrintHelp(program); return 0;
    case CommandAction::CommandVersion:
        std::printf("%s %s\n", program.name, QUIB_VERSION);
        return 0;
    case CommandAction::CommandBadUsage:
        std::fprintf(stderr, "%s: %s; try %s --help\n", name.c_str(), line.error.c_str(),
                     name.c_str());
        return kExitUsage;
    case CommandAction::CommandRun: break;
    }
    StartPlace place;
    std::string error;
    if (line.hasPath && !ResolveStartPlace(line.path, program.picturesToo, place, error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return kExitUsage;
    }

    // From here on the program runs as if started in PATH's folder: the
    // drive map, DOS's start directory and a shell's folder all follow.
    std::string launchFolder = CurrentFolder();
    if (!EnterStartPlace(place, error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return kExitUsage;
    }

    if (line.sauce) {
        // The DOS environment is built from this process's at power-on.
        setenv("QUIB_SAUCE", "1", 1);
    }
    std::string display = Env("QUIB_DISPLAY");
    // A file-size limit (ulimit -f) makes a long write fail with EFBIG, which
    // DOS reports as a full disk, instead of killing the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    if (display == "headless") {
        return RunHeadless(name, launchFolder, place, programMain);
    }
    return RunInteractive(name, display, place, programMain);
}
