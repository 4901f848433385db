#include "launcher/launcher.h"

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "launcher/display_hosts.h"
#include "pc/machine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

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
bool PowerOn(host::Host& host, const std::string& name, std::string* laterWarning = nullptr)
{
    pc::PowerOnOptions options;
    options.drives      = Env("QUIB_DRIVES");
    options.startFolder = CurrentFolder();
    options.homeFolder  = Env("HOME");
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

// What the program asked to say once the screen was given back.
void SayLaterLines(const std::string& name)
{
    for (const std::string& line : pc::PcTakeLaterLines()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
    }
}

int RunHeadless(const std::string& name, void (*programMain)())
{
    std::string path = Env("QUIB_SCRIPT");
    if (path.empty()) {
        std::fprintf(stderr, "%s: QUIB_DISPLAY=headless needs QUIB_SCRIPT=FILE\n", name.c_str());
        return kExitUsage;
    }
    std::string text;
    std::string error;
    if (!host::headless::ReadScriptFile(path, text, error)) {
        std::fprintf(stderr, "%s: cannot read script %s: %s\n", name.c_str(), path.c_str(),
                     error.c_str());
        return kExitUsage;
    }
    host::headless::Script script;
    if (!host::headless::ParseScript(text, CurrentFolder(), script, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", name.c_str(), path.c_str(), error.c_str());
        return kExitUsage;
    }
    host::headless::HeadlessHost host(std::move(script));
    if (!PowerOn(host, name)) {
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

int RunInteractive(const std::string& name, const std::string& wanted, void (*programMain)())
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
        if (!PowerOn(*h, name, &warning)) {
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

int LaunchProgram(int argc, char** argv, void (*programMain)())
{
    std::string name    = ProgramName(argc, argv);
    std::string display = Env("QUIB_DISPLAY");
    // A file-size limit (ulimit -f) makes a long write fail with EFBIG, which
    // DOS reports as a full disk, instead of killing the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    if (display == "headless") {
        return RunHeadless(name, programMain);
    }
    return RunInteractive(name, display, programMain);
}
