// How long the browser takes to list a big folder: BuildFileList and the
// three visible lines (their SAUCE probes) over DOS, on a folder of N files
// made for the run. Four folders: 8.3 names, long names that all share one
// alias stem (every one an alias NAME~N), long names with a stem each, and
// links whose targets each walk some 780 steps (a crafted folder).
// The first listing of a run hands the aliases out; later ones keep them.
// Not a test: it prints what it measured, as a Markdown table.
//
//   build/bench/dos_list_bench [N]        N files a folder (20000)
//   build/bench/dos_list_bench keys [N]   a browser key, opening a picture
//                                         and entering, in a folder of N
//                                         files (50000) and of 100
//
// "keys" counts the host calls of entering a folder with strace (the
// benchmark runs itself under it with "enter FOLDER"); without strace that
// column says so.
#include "dos/runtime.h"
#include "dos/text_file.h"
#include "host/headless/headless_host.h"
#include "pc/machine.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/file_list.h"
#include "viewer/viewer_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;

constexpr int kRuns = 5;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Kind {
    const char* label;
    const char* pattern;       // printf pattern of a host name, from the file's number
    bool costlyLinks = false;  // links of some 780 walk steps each to one picture
};

constexpr Kind kKinds[] = {
    {                 "8.3 names",                   "P%07d.ANS", false},
    {"long names, one alias stem", "Long Name Picture %07d.ansi", false},
    {   "long names, a stem each", "%07d Long Name Picture.ansi", false},
    {   "links of 780 steps each",                   "L%07d.ANS",  true},
};

bool MakeFolder(const fs::path& folder, const Kind& kind, int n)
{
    fs::create_directories(folder);
    std::string walk;
    if (kind.costlyLinks) {
        fs::create_directories(folder / "pics/sub");
        std::ofstream(folder / "pics/a.ans", std::ios::binary) << "x";
        while (walk.size() < 3900) {
            walk += "pics/sub/../../";
        }
        walk += "pics/a.ans";
    }
    for (int i = 0; i < n; i++) {
        char name[64];
        std::snprintf(name, sizeof name, kind.pattern, i);
        if (kind.costlyLinks) {
            std::error_code ec;
            fs::create_symlink(walk, folder / name, ec);
            if (ec) {
                return false;
            }
            continue;
        }
        std::ofstream out(folder / name, std::ios::binary);
        if (!(out << "x")) {
            return false;
        }
    }
    return true;
}

bool PowerOnIn(host::headless::HeadlessHost& host, const fs::path& folder)
{
    pc::PowerOnOptions options;
    options.drives      = "C=" + folder.string();
    options.startFolder = folder.string();
    std::string error;
    std::string warning;
    if (!pc::PcPowerOn(host, options, error, warning)) {
        std::fprintf(stderr, "dos_list_bench: %s\n", error.c_str());
        return false;
    }
    PipeInit();
    ConsoleInit();
    DosRuntimeInit();
    ViewerStateInit();
    viewer.fileMask = "*.*";  // as quibview starts
    return true;
}

double ListOnce()
{
    Clock::time_point start = Clock::now();
    BuildFileList();
    viewer.listTop    = 0;
    viewer.listBottom = static_cast<int16_t>(viewer.entryCount - 1);
    DrawListLines();
    return MsSince(start);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A key that brings a new line into view: the list moves by one and the
// new line's SAUCE is probed, as Down at the bottom line does.
double KeyOnce()
{
    Clock::time_point start = Clock::now();
    viewer.listTop++;
    viewer.selection = static_cast<int16_t>(viewer.listTop + 2);
    DrawListLines();
    return MsSince(start);
}

// Opening and closing a picture as the viewer does, by its DOS name.
double OpenOnce(const char* name)
{
    Clock::time_point start = Clock::now();
    TextFile f;
    TextReset(f, name);
    if (DosLastResult() == 0) {
        TextClose(f);
    }
    return MsSince(start);
}

// Host calls of one entering (BuildFileList and the visible lines), counted
// by strace on this program run with "enter FOLDER". Empty without strace.
std::string CountEnterCalls(const char* self, const fs::path& folder)
{
    fs::path log        = folder.parent_path() / "strace.log";
    std::string command = "strace -f -qq -o '" + log.string() +
                          "' -e trace=getdents64,newfstatat,fstatat64,statx,stat,lstat,fstat,"
                          "faccessat,faccessat2,access '" +
                          self + "' enter '" + folder.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return "no strace";
    }
    std::ifstream in(log);
    std::map<std::string, int> calls;
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find('(');
        size_t name = line.find_first_not_of("0123456789 ");
        if (open != std::string::npos && name != std::string::npos && name < open) {
            calls[line.substr(name, open - name)]++;
        }
    }
    int stats  = 0;
    int access = 0;
    for (const auto& [call, count] : calls) {
        if (call.find("stat") != std::string::npos) {
            stats += count;
        } else if (call.find("access") != std::string::npos) {
            access += count;
        }
    }
    return std::to_string(calls["getdents64"]) + " getdents, " + std::to_string(stats) + " stat, " +
           std::to_string(access) + " access";
}

int EnterOnly(const char* folder)
{
    host::headless::HeadlessHost host;
    if (!PowerOnIn(host, folder)) {
        return 1;
    }
    ListOnce();
    pc::PcPowerOff();
    return 0;
}

int KeysBench(const char* self, int n)
{
    char pattern[] = "/tmp/quib-keys-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("dos_list_bench");
        return 1;
    }
    fs::path root = pattern;
    std::printf("| folder | browser key, median (ms) | opening a picture, median (ms) | "
                "entering: host calls |\n");
    std::printf("|---|---|---|---|\n");
    int status = 0;
    for (int files : {100, n}) {
        fs::path folder = root / std::to_string(files);
        if (!MakeFolder(folder, kKinds[0], files)) {
            status = 1;
            break;
        }
        // A folder listed within its time stamp's granularity of its last
        // change is read again at its next use: let it settle as a user's does.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string calls = CountEnterCalls(self, folder);
        host::headless::HeadlessHost host;
        if (!PowerOnIn(host, folder)) {
            status = 1;
            break;
        }
        ListOnce();
        std::vector<double> keys;
        int lines = std::min<int>(viewer.entryCount, 200);
        while (viewer.listTop + 3 < lines) {
            keys.push_back(KeyOnce());
        }
        std::vector<double> opens;
        for (int r = 0; r < 21; r++) {
            char name[16];
            std::snprintf(name, sizeof name, "P%07d.ANS", (r * 7919) % files);
            opens.push_back(OpenOnce(name));
        }
        std::printf("| %d files | %.3f | %.3f | %s |\n", files, Median(keys), Median(opens),
                    calls.c_str());
        pc::PcPowerOff();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "enter") {
        return EnterOnly(argv[2]);
    }
    if (argc >= 2 && std::string(argv[1]) == "keys") {
        int files = argc > 2 ? std::atoi(argv[2]) : 50000;
        // The PC moves the working directory: this program by its full path.
        std::string self = fs::canonical("/proc/self/exe").string();
        return files > 0 ? KeysBench(self.c_str(), files) : 2;
    }
    int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (n <= 0) {
        std::fprintf(stderr, "usage: dos_list_bench [FILES]\n");
        return 2;
    }
    char pattern[] = "/tmp/quib-list-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("dos_list_bench");
        return 1;
    }
    fs::path root = pattern;
    std::printf("| %d files | first listing (ms) | later listings, median (ms) |\n", n);
    std::printf("|---|---|---|\n");
    int status = 0;
    int k      = 0;
    for (const Kind& kind : kKinds) {
        fs::path folder = root / std::to_string(k++);
        host::headless::HeadlessHost host;
        if (!MakeFolder(folder, kind, n) || !PowerOnIn(host, folder)) {
            status = 1;
            break;
        }
        double first = ListOnce();
        std::vector<double> later;
        for (int r = 0; r < kRuns; r++) {
            later.push_back(ListOnce());
        }
        std::sort(later.begin(), later.end());
        std::printf("| %s | %.0f | %.0f |\n", kind.label, first, later[later.size() / 2]);
        pc::PcPowerOff();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return status;
}
