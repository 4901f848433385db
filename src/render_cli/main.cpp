#include "render_cli/indexed_png.h"
#include "render_cli/render_jobs.h"
#include "render_cli/render_options.h"
#include "render_cli/render_workers.h"

#include <cstdio>
#include <malloc.h>
#include <sched.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitAllDrawn   = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitBadUsage   = 2;
// Fewer files than this show no progress line: they are done at once.
constexpr size_t kProgressFiles = 5;
// Each picture allocates and frees the same few hundred KiB (the
// compressor's state, the drawn lines); kept by the allocator, they are not
// given back to the system and faulted in again for the next picture.
constexpr int kKeptFreeBytes = 4 << 20;

int Cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    RenderOptions options = ParseRenderOptions(args);
    switch (options.action) {
    case RenderAction::RenderHelp: std::fputs(RenderUsage().c_str(), stdout); return kExitAllDrawn;
    case RenderAction::RenderVersion: std::printf("quib-render %s\n", QUIB_VERSION); return 0;
    case RenderAction::RenderBadUsage:
        std::fprintf(stderr, "quib-render: %s\nTry 'quib-render --help'.\n", options.error.c_str());
        return kExitBadUsage;
    case RenderAction::RenderRun: break;
    }
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    std::vector<std::string> failures;
    std::vector<RenderJob> jobs = PlanRenderJobs(options, failures);
    for (const std::string& line : failures) {
        ReportLine("quib-render: " + line);
    }
    IndexedPngRemovePartialOnSignals();
    int workers      = options.jobs > 0 ? options.jobs : Cores();
    bool progress    = !options.quiet && isatty(2) && jobs.size() >= kProgressFiles;
    RunCounts counts = RunRenderJobs(jobs, options, workers, progress);
    return failures.empty() && counts.failed == 0 ? kExitAllDrawn : kExitSomeFailed;
}
