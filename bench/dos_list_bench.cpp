// How long the browser takes to list a big folder: BuildFileList and the
// three visible lines (their SAUCE probes) over DOS, on a folder of N files
// made for the run. Three folders: 8.3 names, long names that all share one
// alias stem (every one an alias NAME~N), and long names with a stem each.
// The first listing of a run hands the aliases out; later ones keep them.
// Not a test: it prints what it measured, as a Markdown table.
//
//   build/bench/dos_list_bench [N]        N files a folder (20000)
#include "dos/runtime.h"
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
#include <string>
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
    const char* pattern;  // printf pattern of a host name, from the file's number
};

constexpr Kind kKinds[] = {
    {                 "8.3 names",                   "P%07d.ANS"},
    {"long names, one alias stem", "Long Name Picture %07d.ansi"},
    {   "long names, a stem each", "%07d Long Name Picture.ansi"},
};

bool MakeFolder(const fs::path& folder, const Kind& kind, int n)
{
    fs::create_directories(folder);
    for (int i = 0; i < n; i++) {
        char name[64];
        std::snprintf(name, sizeof name, kind.pattern, i);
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

}  // namespace

int main(int argc, char** argv)
{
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
