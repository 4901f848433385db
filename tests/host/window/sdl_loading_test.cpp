// SDL2 is opened only by the window host: a headless or terminal run maps
// none of it, and a machine without libSDL2 gets the terminal, or a one-line
// error when the window was asked for by name. Each run is a child process
// going through the real launcher; its program reports what the process
// has mapped. A missing library is made by covering it with an empty file
// in a mount namespace of the child's own (skipped where none can be had).

#include "host/window/sdl_api.h"
#include "launcher/launcher.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <link.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int gReport = -1;  // where the child's program writes what it found

// The program: says whether libSDL2 is in this process's memory map.
void ReportMaps()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool sdl = false;
    while (std::getline(maps, line)) {
        sdl |= line.find("libSDL2") != std::string::npos;
    }
    const char* said = sdl ? "sdl mapped\n" : "no sdl\n";
    if (write(gReport, said, std::strlen(said)) < 0) {
        std::_Exit(99);
    }
}

// The file the dynamic loader finds for the library, from a child that
// opens it (so that this process stays without it).
std::string SdlLibraryPath()
{
    int fds[2];
    if (pipe(fds) != 0) {
        return "";
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        void* lib       = dlopen(host::window::kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
        link_map* entry = nullptr;
        if (lib != nullptr && dlinfo(lib, RTLD_DI_LINKMAP, &entry) == 0 && entry != nullptr) {
            ssize_t n = write(fds[1], entry->l_name, std::strlen(entry->l_name));
            (void)n;
        }
        std::_Exit(0);
    }
    close(fds[1]);
    std::string path;
    char chunk[256];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0) {
        path.append(chunk, static_cast<size_t>(n));
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return path;
}

// In the child: covers the library with an empty file for this process alone.
bool HideSdl(const std::string& path)
{
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            return false;
        }
    } else {
        uid_t uid = geteuid();
        gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        auto put = [](const char* file, const std::string& text) {
            int fd = open(file, O_WRONLY);
            bool ok =
                fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) {
                close(fd);
            }
            return ok;
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("/dev/null", path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

struct ChildRun {
    int status = -1;
    std::string report;  // what the program said ("" when it never ran)
    std::string output;  // standard error, or the terminal's bytes
};

struct Setting {
    const char* name;
    const char* value;  // null: unset
};

// Runs the launcher in a child with these settings, on a terminal of its own
// (a pseudo-terminal) or with standard input and output on /dev/null and
// standard error on a pipe. `hide` covers libSDL2 first; a child that cannot
// reports "cannot hide".
ChildRun Launch(const std::vector<Setting>& settings, bool terminal, const std::string& hide)
{
    ChildRun run;
    int report[2], err[2] = {-1, -1};
    if (pipe(report) != 0 || (!terminal && pipe(err) != 0)) {
        return run;
    }
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_t pid   = terminal ? forkpty(&master, nullptr, nullptr, &size) : fork();
    if (pid == 0) {
        close(report[0]);
        gReport = report[1];
        if (!terminal) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
        }
        if (!hide.empty() && !HideSdl(hide)) {
            ssize_t n = write(gReport, "cannot hide\n", 12);
            std::_Exit(n > 0 ? 77 : 78);
        }
        for (const Setting& s : settings) {
            if (s.value == nullptr) {
                unsetenv(s.name);
            } else {
                setenv(s.name, s.value, 1);
            }
        }
        char name[]                  = "quibtest";
        char* argv[]                 = {name, nullptr};
        constexpr ProgramInfo kProbe = {"quibtest", "", "reports its mappings", "", false};
        std::_Exit(LaunchProgram(1, argv, kProbe, ReportMaps));
    }
    close(report[1]);
    int out = terminal ? master : err[0];
    if (!terminal) {
        close(err[1]);
    }
    // Both streams are read as they come, so that a full pipe never stops the child.
    for (bool reportOpen = true, outOpen = true; reportOpen || outOpen;) {
        pollfd p[2] = {
            {report[0], static_cast<short>(reportOpen ? POLLIN : 0), 0},
            {      out,    static_cast<short>(outOpen ? POLLIN : 0), 0}
        };
        if (poll(p, 2, 20000) <= 0) {
            break;
        }
        char chunk[4096];
        for (int i = 0; i < 2; ++i) {
            if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            ssize_t n = read(p[i].fd, chunk, sizeof chunk);
            if (n <= 0) {
                (i == 0 ? reportOpen : outOpen) = false;
            } else {
                (i == 0 ? run.report : run.output).append(chunk, static_cast<size_t>(n));
            }
        }
    }
    close(report[0]);
    close(out);
    waitpid(pid, &run.status, 0);
    return run;
}

class SdlLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        script = ::testing::TempDir() + "quib-sdl-" + std::to_string(getpid()) + ".txt";
        std::ofstream(script) << "idle\n";
    }
    void TearDown() override
    {
        std::remove(script.c_str());
    }
    std::string script;
};

TEST_F(SdlLoadingTest, HeadlessAndTerminalRunsMapNoSdl)
{
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        bool terminal;
    };
    const Case cases[] = {
        {                   "headless",{{"QUIB_DISPLAY", "headless"}, {"QUIB_SCRIPT", script.c_str()}},false       },
        {"terminal, asked for by name",
         {{"QUIB_DISPLAY", "terminal"}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}},
         true},
        {"terminal, without a desktop",
         {{"QUIB_DISPLAY", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}},
         true},
    };
    for (const Case& c : cases) {
        ChildRun run = Launch(c.settings, c.terminal, "");
        EXPECT_EQ(run.report, "no sdl\n") << c.name << ": " << run.output;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << c.name;
    }
}

TEST_F(SdlLoadingTest, WithoutLibSdlTheWindowIsAOneLineErrorAndOtherwiseTheTerminalRuns)
{
    std::string path = SdlLibraryPath();
    if (path.empty()) {
        GTEST_SKIP() << host::window::kSdlLibrary << " is not installed";
    }
    // A desktop named that nobody serves: the library is looked for first.
    ChildRun asked = Launch(
        {
            {"QUIB_DISPLAY", "window"},
            {     "DISPLAY",  ":9999"}
    },
        false, path);
    if (asked.report == "cannot hide\n") {
        GTEST_SKIP() << "no mount namespace to hide " << path << " in";
    }
    EXPECT_EQ(asked.report, "");
    EXPECT_TRUE(WIFEXITED(asked.status) && WEXITSTATUS(asked.status) == 2) << asked.status;
    std::string start = "quibtest: cannot open a window: ";
    EXPECT_EQ(asked.output.substr(0, start.size()), start) << asked.output;
    EXPECT_NE(asked.output.find(host::window::kSdlLibrary), std::string::npos) << asked.output;
    EXPECT_EQ(asked.output.find('\n'), asked.output.size() - 1) << asked.output;

    // Not asked for: the window is passed by without a word and the terminal runs.
    ChildRun chosen = Launch(
        {
            {"QUIB_DISPLAY", nullptr},
            {     "DISPLAY", ":9999"}
    },
        true, path);
    EXPECT_EQ(chosen.report, "no sdl\n") << chosen.output;
    EXPECT_TRUE(WIFEXITED(chosen.status) && WEXITSTATUS(chosen.status) == 0) << chosen.status;
    EXPECT_EQ(chosen.output.find("cannot open a window"), std::string::npos) << chosen.output;
}

}  // namespace
