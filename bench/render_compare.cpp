// quib-render against the ansilove program on the same job: every .ans file
// of a folder drawn as one 720-pixel-wide PNG. Not a test: it prints what it
// measured, as Markdown tables.
//
//   render_compare [--runs N] [--list] QUIB_RENDER FOLDER OUTDIR
//
// Three ways of running ours, each against ansilove (-b 9, a process a file):
// - a process a file: `quib-render -q -o OUT FILE`, file by file, each run
//   next to ansilove's on the same file;
// - one process for all files: `quib-render -q -j 1 -d DIR FILES...`;
// - all cores: the same with -j set to the number of CPUs.
// Each runs N times (5); a file's time is its median. Peak memory is the
// largest process of each kind (a worker with -j). The pixel comparison
// decodes both images of each file and counts the pixels that differ in
// the rows both drew. What the machine allows -j: as many independent
// `-j 1` runs over all files as there are CPUs, started at once (each into
// a folder of its own), against one alone; a worker cannot go faster than
// such a run.

#include "bench_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <png.h>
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

struct Image {
    int width  = 0;
    int height = 0;
    std::vector<uint32_t> rgba;
};

bool ReadPng(const fs::path& path, Image& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width    = static_cast<int>(image.width);
    out.height   = static_cast<int>(image.height);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height);
    bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Runs the programs at once, their standard output thrown away: each one's
// wall time in ms, negative for one that failed.
std::vector<double> RunTogether(const std::vector<std::vector<std::string>>& argvs)
{
    Clock::time_point start = Clock::now();
    std::vector<pid_t> pids;
    for (const auto& argv : argvs) {
        pids.push_back(bench::Spawn(argv));
    }
    std::vector<double> ms(pids.size(), -1);
    for (size_t left = pids.size(); left > 0; left--) {
        int status = 0;
        pid_t done = wait(&status);
        auto it    = std::find(pids.begin(), pids.end(), done);
        if (done > 0 && it != pids.end() && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ms[static_cast<size_t>(it - pids.begin())] =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    return ms;
}

struct Picture {
    std::string name;
    std::vector<double> oursMs;
    std::vector<double> peerMs;
    int oursHeight          = 0;
    int peerHeight          = 0;
    double differingPercent = -1;  // of the pixels in the rows both drew
};

}  // namespace

int main(int argc, char** argv)
{
    int runs  = 5;
    bool list = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.size() != 3) {
        std::fprintf(stderr,
                     "usage: render_compare [--runs N] [--list] QUIB_RENDER FOLDER OUTDIR\n");
        return 2;
    }
    const std::string ours = fs::absolute(args[0]).string();
    const fs::path folder  = fs::absolute(args[1]);
    const fs::path out     = fs::absolute(args[2]);
    for (const char* sub : {"ours", "ansilove", "one", "cores"}) {
        fs::create_directories(out / sub);
    }
    std::vector<Picture> pictures;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (e.is_regular_file() && ext == ".ans") {
            Picture p;
            p.name = e.path().filename().string();
            pictures.push_back(p);
        }
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return a.name < b.name; });
    const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));

    long oursRssKb = 0, peerRssKb = 0, oneRssKb = 0, coresRssKb = 0;
    std::vector<double> oneMs, coresMs;
    std::vector<std::string> all = {ours, "-q", "-j", "1", "-d", (out / "one").string()};
    for (const Picture& p : pictures) {
        all.push_back((folder / p.name).string());
    }
    std::vector<std::string> allCores = all;
    allCores[3]                       = std::to_string(cores);
    allCores[5]                       = (out / "cores").string();
    for (int run = 0; run < runs; run++) {
        for (Picture& p : pictures) {
            std::string in = (folder / p.name).string();
            double a       = RunProcess(
                      {ours, "-q", "-o", (out / "ours" / (p.name + ".png")).string(), in}, oursRssKb);
            double b = RunProcess({"ansilove", "-q", "-b", "9", "-o",
                                   (out / "ansilove" / (p.name + ".png")).string(), in},
                                  peerRssKb);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "render_compare: %s failed on %s\n",
                             a < 0 ? "quib-render" : "ansilove", p.name.c_str());
                return 1;
            }
            p.oursMs.push_back(a);
            p.peerMs.push_back(b);
        }
        double one  = RunProcess(all, oneRssKb);
        double wide = RunProcess(allCores, coresRssKb);
        if (one < 0 || wide < 0) {
            std::fprintf(stderr, "render_compare: quib-render failed over all files\n");
            return 1;
        }
        oneMs.push_back(one);
        coresMs.push_back(wide);
    }
    // The same -j 1 run on every CPU at once.
    std::vector<double> aloneMs, togetherMs;
    std::vector<std::vector<std::string>> together;
    for (int k = 0; k < cores; k++) {
        fs::path into = out / ("together" + std::to_string(k));
        fs::create_directories(into);
        together.push_back(all);
        together.back()[5] = into.string();
    }
    for (int run = 0; run < runs; run++) {
        long ignored = 0;
        aloneMs.push_back(RunProcess(together[0], ignored));
        for (double ms : RunTogether(together)) {
            if (ms < 0) {
                std::fprintf(stderr, "render_compare: quib-render failed in a run beside others\n");
                return 1;
            }
            togetherMs.push_back(ms);
        }
    }

    // Pixels: ours drawn with -j 1 and a process a file must be the same image.
    int mismatched = 0;
    for (Picture& p : pictures) {
        Image a, b, c;
        std::string png = p.name + ".png";
        if (!ReadPng(out / "ours" / png, a) || !ReadPng(out / "ansilove" / png, b) ||
            !ReadPng(out / "one" / png, c)) {
            continue;
        }
        mismatched += a.rgba != c.rgba;
        p.oursHeight = a.height;
        p.peerHeight = b.height;
        if (a.width != b.width) {
            continue;
        }
        int rows     = std::min(a.height, b.height);
        size_t diff  = 0;
        size_t count = static_cast<size_t>(rows) * a.width;
        for (size_t i = 0; i < count; i++) {
            diff += a.rgba[i] != b.rgba[i];
        }
        p.differingPercent = count == 0 ? 0 : 100.0 * diff / count;
    }

    std::vector<double> ratios, differing;
    double peerTotal = 0, worst = 1e9;
    std::string worstName;
    int slower = 0, sameHeight = 0;
    for (const Picture& p : pictures) {
        double a = Median(p.oursMs), b = Median(p.peerMs);
        ratios.push_back(b / a);
        peerTotal += b;
        if (b / a < worst) {
            worst     = b / a;
            worstName = p.name;
        }
        slower += a > b;
        if (p.oursHeight == p.peerHeight && p.differingPercent >= 0) {
            sameHeight++;
            differing.push_back(p.differingPercent);
        }
    }
    if (list) {
        std::printf("| file | quib-render ms | ansilove ms | ratio | height ours / ansilove | "
                    "pixels differing |\n|---|---|---|---|---|---|\n");
        for (const Picture& p : pictures) {
            double a = Median(p.oursMs), b = Median(p.peerMs);
            std::printf("| %s | %.2f | %.2f | %.1fx | %d / %d | ", p.name.c_str(), a, b, b / a,
                        p.oursHeight, p.peerHeight);
            if (p.differingPercent < 0) {
                std::printf("widths differ |\n");
            } else {
                std::printf("%.2f%% |\n", p.differingPercent);
            }
        }
        std::printf("\n");
    }
    double one = Median(oneMs), wide = Median(coresMs);
    double oneRatio = peerTotal / one, wideRatio = peerTotal / wide;
    std::printf("| how quib-render runs | files | ours, files/s | ansilove, files/s | ratio |\n"
                "|---|---|---|---|---|\n");
    std::printf("| a process a file (median file) | %zu | %.0f | %.0f | %.1fx |\n", pictures.size(),
                1000 / Median([&] {
                    std::vector<double> v;
                    for (const Picture& p : pictures) {
                        v.push_back(Median(p.oursMs));
                    }
                    return v;
                }()),
                1000 / Median([&] {
                    std::vector<double> v;
                    for (const Picture& p : pictures) {
                        v.push_back(Median(p.peerMs));
                    }
                    return v;
                }()),
                Median(ratios));
    std::printf("| one process, -j 1 | %zu | %.0f | %.0f | %.1fx |\n", pictures.size(),
                pictures.size() / (one / 1000), pictures.size() / (peerTotal / 1000), oneRatio);
    std::printf("| -j %d (all cores) | %zu | %.0f | %.0f | %.1fx (%.2f x cores x the -j 1 "
                "ratio) |\n",
                cores, pictures.size(), pictures.size() / (wide / 1000),
                pictures.size() / (peerTotal / 1000), wideRatio, wideRatio / (cores * oneRatio));
    std::printf("\n%d -j 1 runs at once: each took %.2f times as long as one alone (median %.0f "
                "ms against %.0f ms): the most -j %d can give is %.2f x cores x the -j 1 ratio\n",
                cores, Median(togetherMs) / Median(aloneMs), Median(togetherMs), Median(aloneMs),
                cores, Median(aloneMs) / Median(togetherMs));
    std::printf("a process a file: slowest file %.1fx (%s); files where ours is slower: %d of "
                "%zu\n",
                worst, worstName.c_str(), slower, pictures.size());
    std::printf("peak memory: quib-render %ld KiB (a process a file), %ld KiB (-j 1), %ld KiB "
                "(largest process of -j %d); ansilove %ld KiB\n",
                oursRssKb, oneRssKb, coresRssKb, cores, peerRssKb);
    std::printf("pixels: %d of %zu pictures have ansilove's height; pixels differing among "
                "them: median %.2f%%, largest %.2f%%\n",
                sameHeight, pictures.size(), Median(differing),
                differing.empty() ? 0.0 : *std::max_element(differing.begin(), differing.end()));
    std::printf("images of -j 1 that differ from a process a file: %d\n", mismatched);
    std::printf("%d CPUs, median of %d runs\n", cores, runs);
    return 0;
}
