/*
 * Draws the planned jobs, either one after another in this process or spread over forked workers,
 * and counts how each ended. Workers take jobs from a counter in shared memory and send one text
 * line for each through a common pipe. The parent alone reads that pipe, updates the progress line
 * and prints messages. Once the pipe ends it waits for the workers and counts as failed whatever
 * was never reported, so each job is counted once.
 */
#include "render_cli/render_workers.h"

#include "render_cli/indexed_png.h"
#include "render_cli/picture_render.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Progress is redrawn at most this often.
constexpr auto kProgressPeriod = std::chrono::milliseconds(100);
// A worker's report: one write of at most PIPE_BUF bytes is never
// interleaved with another's.
constexpr size_t kReportBytes = 4000;

// State of the progress line, one for the process and reset at the start of a run. A forked worker
// gets its own copy, which its job loop leaves alone.
struct Progress {
    bool shown   = false;
    bool drawn   = false;  // a progress line stands on the terminal
    size_t total = 0;
    size_t done  = 0;
    Clock::time_point last{};
};
Progress progress;

// Continues after a short write and retries when a signal interrupts. Any other error drops the
// rest of the text without a word, as there is nowhere left to report it.
void WriteAll(int fd, const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        at += static_cast<size_t>(n);
    }
}

// `force` passes over the time limit, for the first line, the last count and a redraw after a
// message. The carriage return and the erase-to-end sequence overwrite the old line in place.
void DrawProgress(bool force)
{
    if (!progress.shown) {
        return;
    }
    Clock::time_point now = Clock::now();
    if (!force && now - progress.last < kProgressPeriod) {
        return;
    }
    progress.last = now;
    WriteAll(2, "\rquib-render: " + std::to_string(progress.done) + " of " +
                    std::to_string(progress.total) + " files\033[K");
    progress.drawn = true;
}

void ClearProgress()
{
    if (progress.drawn) {
        WriteAll(2, "\r\033[K");
        progress.drawn = false;
    }
}

// One finished job: counted, its failure or note said.
void Finish(const RenderJob& job, RenderOutcome outcome, const std::string& message,
            RunCounts& counts)
{
    switch (outcome) {
    case RenderOutcome::RenderWritten: counts.written++; break;
    case RenderOutcome::RenderKept: counts.kept++; break;
    case RenderOutcome::RenderFailed: counts.failed++; break;
    }
    if (!message.empty()) {
        ReportLine("quib-render: " + ShownPath(job.input) + ": " + message);
    }
    progress.done++;
    // The last job forces a redraw; otherwise the final count could fall within the period and
    // never appear.
    DrawProgress(progress.done == progress.total);
}

// What a worker sends for a job: outcome letter, job index, message, line end.
std::string Report(size_t index, RenderOutcome outcome, const std::string& message)
{
    char letter      = outcome == RenderOutcome::RenderWritten ? 'W'
                       : outcome == RenderOutcome::RenderKept  ? 'K'
                                                               : 'F';
    std::string text = std::string(1, letter) + std::to_string(index) + " ";
    // The parent reads reports by line, so a line end inside a message would split it in two.
    for (char c : message) {
        text += c == '\n' ? ' ' : c;
    }
    // Cut before the line end is added, so even a shortened report stays a complete line. At most
    // 4001 bytes are sent, which fits Linux's PIPE_BUF of 4096.
    if (text.size() > kReportBytes) {
        text.resize(kReportBytes);
    }
    return text + "\n";
}

// The jobs largest file first, so that no worker is left with a long one
// while the others have finished.
std::vector<uint32_t> LargestFirst(const std::vector<RenderJob>& jobs)
{
    std::vector<std::pair<off_t, uint32_t>> sized;
    for (uint32_t i = 0; i < jobs.size(); i++) {
        // For a member of a pack this is the size of the whole pack. A size not known from
        // planning is looked up here, and a file that cannot be found counts as 0 and goes last;
        // drawing it then gives the reason.
        off_t size = jobs[i].hostSize;
        if (size < 0) {
            struct stat st {};
            std::string path = jobs[i].folder + "/" + jobs[i].entry;
            size             = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
        }
        sized.emplace_back(size, i);
    }
    // Stable, so files of equal size keep the order of the command line: sizes 10, 500, 10 give
    // the order 1, 0, 2.
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<uint32_t> order;
    for (const auto& s : sized) {
        order.push_back(s.second);
    }
    return order;
}

[[noreturn]] void RunWorker(const std::vector<RenderJob>& jobs, const std::vector<uint32_t>& order,
                            const RenderOptions& options, std::atomic<uint32_t>* next, int reportFd)
{
    for (;;) {
        // The atomic add hands each position to exactly one worker. Each worker ends on its first
        // position past the end, so the counter may finish above the number of jobs.
        uint32_t taken = next->fetch_add(1);
        if (taken >= order.size()) {
            break;
        }
        uint32_t i     = order[taken];
        RenderResult r = RenderPicture(jobs[i], options);
        WriteAll(reportFd, Report(i, r.outcome, r.message));
    }
    IndexedPngFinish();
    close(reportFd);
    // Leaves without running exit handlers or flushing stdio buffers, both of which the child
    // inherited from the parent and the parent will handle itself.
    _exit(0);
}

RunCounts RunForked(const std::vector<RenderJob>& jobs, const RenderOptions& options, int workers)
{
    RunCounts counts;
    // Must be a shared mapping: ordinary memory is copied on fork, and each worker would then
    // count from 0 and draw all the jobs.
    void* shared = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int pipeFds[2];
    if (shared == MAP_FAILED || pipe(pipeFds) != 0) {
        ReportLine(std::string("quib-render: cannot start workers: ") + std::strerror(errno));
        counts.failed = static_cast<int>(jobs.size());
        return counts;
    }
    auto* next                  = new (shared) std::atomic<uint32_t>(0);
    // Worked out before the first fork, so that all workers read the counter against the same
    // order.
    std::vector<uint32_t> order = LargestFirst(jobs);
    std::vector<pid_t> children;
    for (int w = 0; w < workers; w++) {
        pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            RunWorker(jobs, order, options, next, pipeFds[1]);
        }
        if (pid < 0) {
            ReportLine(std::string("quib-render: cannot start a worker: ") + std::strerror(errno));
            // The workers already started go on and share all the jobs, since none was assigned to
            // a particular worker.
            break;
        }
        children.push_back(pid);
    }
    // The parent's own writing end must be closed before reading, or getline would never see the
    // end of the pipe after the workers have gone.
    close(pipeFds[1]);
    std::vector<bool> reported(jobs.size(), false);
    if (!children.empty()) {
        FILE* in        = fdopen(pipeFds[0], "r");
        char* line      = nullptr;
        size_t capacity = 0;
        ssize_t n       = 0;
        while (in != nullptr && (n = getline(&line, &capacity, in)) > 0) {
            std::string text(line, static_cast<size_t>(n));
            if (!text.empty() && text.back() == '\n') {
                text.pop_back();
            }
            size_t space = text.find(' ');
            // Starts out of range, so a line without the expected shape is skipped by the check
            // below. For "W12 note" the number is read after the letter and stops at the blank,
            // giving 12.
            size_t index = jobs.size();
            if (text.size() >= 2 && space != std::string::npos) {
                index = std::strtoul(text.c_str() + 1, nullptr, 10);
            }
            // A job reported twice would be counted twice and push the progress past its total.
            if (index >= jobs.size() || reported[index]) {
                continue;
            }
            reported[index]       = true;
            RenderOutcome outcome = text[0] == 'W'   ? RenderOutcome::RenderWritten
                                    : text[0] == 'K' ? RenderOutcome::RenderKept
                                                     : RenderOutcome::RenderFailed;
            Finish(jobs[index], outcome, text.substr(space + 1), counts);
        }
        std::free(line);
        if (in != nullptr) {
            std::fclose(in);
        }
    } else {
        close(pipeFds[0]);
    }
    std::string stopped;
    // Reached after the pipe has ended, so waiting here cannot hold up a worker that still has
    // reports to send. If several were stopped by signals, the last one in starting order supplies
    // the reason.
    for (pid_t pid : children) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status)) {
            stopped = std::string("its worker was stopped by ") + strsignal(WTERMSIG(status));
        }
    }
    // Jobs taken by a worker that never reported them (it crashed or was killed).
    for (size_t i = 0; i < jobs.size(); i++) {
        if (!reported[i]) {
            Finish(jobs[i], RenderOutcome::RenderFailed,
                   stopped.empty() ? "not drawn: no worker was left" : stopped, counts);
        }
    }
    munmap(shared, sizeof(std::atomic<uint32_t>));
    return counts;
}

}  // namespace

void ReportLine(const std::string& line)
{
    // Read before clearing, which resets it; the message then gets a line of its own and the
    // progress line returns beneath it.
    bool redraw = progress.drawn;
    ClearProgress();
    WriteAll(2, line + "\n");
    if (redraw) {
        DrawProgress(true);
    }
}

RunCounts RunRenderJobs(const std::vector<RenderJob>& jobs, const RenderOptions& options,
                        int workers, bool showProgress)
{
    progress       = Progress{};
    progress.shown = showProgress;
    progress.total = jobs.size();
    DrawProgress(true);
    RunCounts counts;
    // No more workers than jobs: 8 workers for 3 files become 3. One job, or none, is handled
    // without forking.
    workers = std::min<int>(workers, static_cast<int>(jobs.size()));
    if (workers <= 1) {
        for (const RenderJob& job : jobs) {
            RenderResult r = RenderPicture(job, options);
            Finish(job, r.outcome, r.message, counts);
        }
        IndexedPngFinish();
    } else {
        counts = RunForked(jobs, options, workers);
    }
    ClearProgress();
    return counts;
}
