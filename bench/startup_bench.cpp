// A process's start as a user feels it: from exec to the first frame, for
// one or more builds of a program, run in turns so that a busy machine
// weighs on each alike. Not a test: it prints medians.
//
//   startup_bench RUNS PROGRAM...
//
// headless: exec to the end of a run whose script dumps the first screen
// (the headless host's whole job in a process-a-file use).
// terminal: exec to the first frame on an 80x25 pseudo-terminal (the first
// 2,000 bytes of output: the alternate screen and the first repaint).

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFirstFrameBytes = 2000;

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void Exec(const std::string& program, const fs::path& folder, const char* display,
                       const std::string& script)
{
    if (chdir(folder.c_str()) != 0) {
        std::_Exit(127);
    }
    setenv("HOME", folder.c_str(), 1);
    setenv("QUIB_DISPLAY", display, 1);
    setenv("QUIB_SCRIPT", script.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
}

// Milliseconds from fork to the end of a headless run; negative on failure.
double Headless(const std::string& program, const fs::path& folder, const std::string& script)
{
    double start = NowMs();
    pid_t pid    = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        Exec(program, folder, "headless", script);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double ms = NowMs() - start;
    // The script ends before the program does: the headless host's own status.
    return WIFEXITED(status) && WEXITSTATUS(status) != 127 ? ms : -1;
}

// Milliseconds from fork to the first frame on a pseudo-terminal.
double Terminal(const std::string& program, const fs::path& folder)
{
    winsize size{};
    size.ws_row  = 25;
    size.ws_col  = 80;
    int master   = -1;
    double start = NowMs();
    pid_t pid    = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        Exec(program, folder, "terminal", "");
    }
    size_t got = 0;
    double ms  = -1;
    while (got < kFirstFrameBytes) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) {
            break;
        }
        char chunk[4096];
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
        if (got >= kFirstFrameBytes) {
            ms = NowMs() - start;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return ms;
}

double Median(std::vector<double> v)
{
    if (v.empty()) {
        return -1;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = argc >= 3 ? std::atoi(argv[1]) : 0;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: startup_bench RUNS PROGRAM...\n");
        return 2;
    }
    fs::path folder = fs::temp_directory_path() / ("quib-startup-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::string script = (folder / "script.txt").string();
    std::ofstream(script) << "screen " << (folder / "first.txt").string() << "\n";
    std::vector<std::string> programs;
    for (int i = 2; i < argc; ++i) {
        programs.push_back(fs::absolute(argv[i]).string());
    }
    std::vector<std::vector<double>> headless(programs.size()), terminal(programs.size());
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < programs.size(); ++i) {
            double h = Headless(programs[i], folder, script);
            double t = Terminal(programs[i], folder);
            if (h >= 0) {
                headless[i].push_back(h);
            }
            if (t >= 0) {
                terminal[i].push_back(t);
            }
        }
    }
    for (size_t i = 0; i < programs.size(); ++i) {
        std::printf("%s: headless run %.2f ms, terminal first frame %.2f ms (medians of %zu and "
                    "%zu runs)\n",
                    programs[i].c_str(), Median(headless[i]), Median(terminal[i]),
                    headless[i].size(), terminal[i].size());
    }
    fs::remove_all(folder);
    return 0;
}
