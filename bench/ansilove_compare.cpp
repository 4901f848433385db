// Our loader, interpreter and rasteriser against the ansilove program on the
// same job: every .ans file of a folder drawn at its whole height (rows 1 to
// the highest row the picture reaches) as one 720-pixel-wide PNG. Not a
// test: it prints what it measured, as Markdown tables.
//
//   ansilove_compare [--runs N] [--list] [--ours-only] FOLDER OUTDIR
//
// Ours runs twice over: in this process, file after file, as the art viewer
// loads them (the mode set and clear, LoadPicture through the DOS run time,
// then WriteRowsPng, the rasteriser band by band into a palette PNG); and as
// a process a file (this program again, with --one), which adds what a
// command-line tool pays each time: start, PC power-on, font loading.
// The font step every process pays (LoadFonts) is timed on its own, beside
// reading console-data's PSF fonts as QUIB_FONT_DIR would.
// ansilove runs as a process a file (-b 9: 9 pixels a column, 720 wide).
// Each runs N times (3) and keeps the median of each file. The summary keeps
// the files whose pictures fit the viewer's 205 rows apart from the taller
// ones, of which the viewer loads the first 205 and ansilove draws all;
// --list adds a row a file. Peak memory: this process, and the largest child
// of each kind.

#include "ansi/ansi_screen.h"
#include "bench_process.h"
#include "dos/runtime.h"
#include "host/headless/headless_host.h"
#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "host/render_files/png_writer.h"
#include "pc/dos_names.h"
#include "pc/machine.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/art_viewer.h"
#include "viewer/viewer_state.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using bench::Median;
using bench::RunProcess;

namespace {

namespace fs = std::filesystem;
using Clock  = std::chrono::steady_clock;

struct Picture {
    std::string host;  // name in the folder
    std::string dos;   // the 8.3 name the PC shows it under
    int rows  = 0;     // our height in text rows
    bool fits = false;
    std::vector<double> oursMs;
    std::vector<double> processMs;  // ours, a process a file
    std::vector<double> peerMs;
};

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The PC as the viewer starts it, with drive C on the folder; fontMs is what
// loading the fonts took.
bool PowerOnOurs(host::headless::HeadlessHost& host, const fs::path& folder, double& fontMs)
{
    pc::PowerOnOptions options;
    options.drives      = "C=" + folder.string();
    options.startFolder = folder.string();
    std::string error;
    std::string warning;
    bool ok = pc::PcPowerOn(host, options, error, warning);
    if (ok) {
        Clock::time_point start = Clock::now();
        ok                      = host::render::LoadFonts(error);
        fontMs                  = MsSince(start);
    }
    if (!ok) {
        std::fprintf(stderr, "ansilove_compare: %s\n", error.c_str());
        return false;
    }
    PipeInit();
    ConsoleInit();
    AnsiInit();
    DosRuntimeInit();
    ViewerStateInit();
    return true;
}

// One picture as the art viewer loads it, then drawn whole and written.
bool RenderOurs(const host::Display& display, Picture& p, const std::string& out)
{
    ClearVideoMemory();
    LoadedPicture loaded = LoadPictureFile(p.dos, ConsoleMode::Text80x25, kViewerRowLimit);
    p.fits               = loaded.wholeFile;  // the loader read it all before row 205
    DosLastResult();
    p.rows = std::max<int>(loaded.highestRow, 1);
    std::string error;
    if (!host::render::WriteRowsPng(out, display, 0, p.rows, error)) {
        std::fprintf(stderr, "ansilove_compare: %s\n", error.c_str());
        return false;
    }
    return true;
}

struct Totals {
    int files        = 0;
    double oursMs    = 0;
    double processMs = 0;
    double peerMs    = 0;
    double worst     = 1e9;  // the smallest per-file ratio peer / ours, a process each
    std::string worstName;
    int slower = 0;  // files where ours, a process each, took longer
};

Totals Sum(const std::vector<Picture>& pictures, int which)  // 1 fits, 0 taller, -1 all
{
    Totals t;
    for (const Picture& p : pictures) {
        if (which != -1 && p.fits != (which == 1)) {
            continue;
        }
        double process = Median(p.processMs);
        double peer    = Median(p.peerMs);
        t.files++;
        t.oursMs += Median(p.oursMs);
        t.processMs += process;
        t.peerMs += peer;
        if (peer / process < t.worst) {
            t.worst     = peer / process;
            t.worstName = p.host;
        }
        t.slower += process > peer;
    }
    return t;
}

void PrintRow(const char* label, const Totals& t)
{
    if (t.files == 0) {
        std::printf("| %s | 0 | | | | | | |\n", label);
        return;
    }
    auto perSecond = [&](double ms) { return t.files / (ms / 1000); };
    std::printf("| %s | %d | %.0f | %.0f | %.0f | %.1fx | %.1fx | %.1fx (%s) |\n", label, t.files,
                perSecond(t.oursMs), perSecond(t.processMs), perSecond(t.peerMs),
                t.peerMs / t.oursMs, t.peerMs / t.processMs, t.worst, t.worstName.c_str());
}

bool IsAnsiFile(const fs::path& p)
{
    std::string ext = p.extension().string();
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == ".ans";
}

// --one FOLDER HOSTNAME OUT: one picture in a process of its own.
int RunOne(const fs::path& folder, const std::string& hostName, const std::string& out)
{
    std::vector<std::string> hostNames;
    for (const auto& e : fs::directory_iterator(folder)) {
        hostNames.push_back(e.path().filename().string());
    }
    std::sort(hostNames.begin(), hostNames.end());
    std::vector<std::string> dosNames = pc::DosAssignNames(hostNames);
    Picture p;
    p.host = hostName;
    for (size_t i = 0; i < hostNames.size(); i++) {
        if (hostNames[i] == hostName) {
            p.dos = dosNames[i];
        }
    }
    host::headless::HeadlessHost host;
    double fontMs = 0;
    if (p.dos.empty() || !PowerOnOurs(host, folder, fontMs)) {
        return 1;
    }
    return RenderOurs(*host.AttachedDisplay(), p, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--one") == 0) {
        return RunOne(argv[2], argv[3], argv[4]);
    }
    int runs      = 3;
    bool list     = false;
    bool oursOnly = false;  // for profiling our side
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (std::strcmp(argv[i], "--ours-only") == 0) {
            oursOnly = true;
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: ansilove_compare [--runs N] [--list] [--ours-only] FOLDER OUTDIR\n");
        return 2;
    }
    const fs::path folder = fs::absolute(args[0]);
    const fs::path out    = fs::absolute(args[1]);
    fs::create_directories(out / "ours");
    fs::create_directories(out / "process");
    fs::create_directories(out / "ansilove");
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    std::vector<std::string> hostNames;
    for (const auto& e : fs::directory_iterator(folder)) {
        hostNames.push_back(e.path().filename().string());
    }
    std::sort(hostNames.begin(), hostNames.end());
    std::vector<std::string> dosNames = pc::DosAssignNames(hostNames);
    std::vector<Picture> pictures;
    for (size_t i = 0; i < hostNames.size(); i++) {
        if (fs::is_regular_file(folder / hostNames[i]) && IsAnsiFile(hostNames[i])) {
            Picture p;
            p.host = hostNames[i];
            p.dos  = dosNames[i];
            pictures.push_back(p);
        }
    }

    host::headless::HeadlessHost host;
    double fontMs = 0;
    if (!PowerOnOurs(host, folder, fontMs)) {
        return 1;
    }
    // console-data's fonts, read and mapped as QUIB_FONT_DIR would have them.
    double psfMs = -1;
    {
        host::render::Font f16, f8;
        std::string error;
        Clock::time_point start = Clock::now();
        if (host::render::FontLoadAll(host::render::kConsoleFontDir, f16, f8, error)) {
            psfMs = MsSince(start);
        }
    }
    const host::Display& display = *host.AttachedDisplay();

    long processRssKb = 0;
    long peerRssKb    = 0;
    for (int run = 0; run < runs; run++) {
        for (Picture& p : pictures) {
            Clock::time_point start = Clock::now();
            if (!RenderOurs(display, p, (out / "ours" / (p.host + ".png")).string())) {
                return 1;
            }
            p.oursMs.push_back(MsSince(start));
        }
        if (oursOnly) {
            continue;
        }
        for (Picture& p : pictures) {
            double ours = RunProcess({self, "--one", folder.string(), p.host,
                                      (out / "process" / (p.host + ".png")).string()},
                                     processRssKb);
            double peer = RunProcess({"ansilove", "-q", "-b", "9", "-o",
                                      (out / "ansilove" / (p.host + ".png")).string(),
                                      (folder / p.host).string()},
                                     peerRssKb);
            if (ours < 0 || peer < 0) {
                std::fprintf(stderr, "ansilove_compare: %s failed on %s\n",
                             ours < 0 ? "our process" : "ansilove", p.host.c_str());
                return 1;
            }
            p.processMs.push_back(ours);
            p.peerMs.push_back(peer);
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    if (list) {
        std::printf("| file | rows | fits | ours ms | ours, a process, ms | ansilove ms |\n"
                    "|---|---|---|---|---|---|\n");
        for (const Picture& p : pictures) {
            std::printf("| %s | %d | %s | %.2f | %.2f | %.2f |\n", p.host.c_str(), p.rows,
                        p.fits ? "yes" : "no", Median(p.oursMs), Median(p.processMs),
                        Median(p.peerMs));
        }
        std::printf("\n");
    }
    std::printf("| files | count | ours, files/s | ours, a process a file, files/s | "
                "ansilove, files/s | ratio | ratio, a process each | slowest file, a process "
                "each |\n|---|---|---|---|---|---|---|---|\n");
    PrintRow("fit in 205 rows", Sum(pictures, 1));
    PrintRow("taller (we load 205 rows)", Sum(pictures, 0));
    PrintRow("all", Sum(pictures, -1));
    std::printf("\nfiles where ours, a process each, is slower than ansilove: %d of %zu\n",
                Sum(pictures, -1).slower, pictures.size());
    std::printf("peak memory: ours %ld KiB (this process, all files), ours %ld KiB (largest "
                "process), ansilove %ld KiB (largest process)\n",
                usage.ru_maxrss, processRssKb, peerRssKb);
    std::printf("font step, once a process: %.3f ms (%s); console-data's PSF fonts: ", fontMs,
                host::render::FontDir().empty() ? "built-in VGA glyphs" : "QUIB_FONT_DIR");
    if (psfMs < 0) {
        std::printf("not installed\n");
    } else {
        std::printf("%.3f ms\n", psfMs);
    }
    std::printf("median of %d runs a file\n", runs);
    return 0;
}
