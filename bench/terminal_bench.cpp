// Figures of the terminal host: CPU seconds per wall second while a program
// waits for a key and while it scrolls, and the bytes written to the
// terminal per one-row scroll step and per palette fade step against a full
// repaint. Each figure is measured in a pseudo-terminal of 80x25 that this
// program reads, with the PC and the terminal host running in a child.
//
//   build/bench/terminal_bench            256 colours
//   COLORTERM=truecolor build/bench/terminal_bench
//   QUIB_BENCH_TERM=linux build/bench/terminal_bench     16 colours (the TERM given to the host)
#include "host/terminal/terminal_host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// At 160 bytes a row the picture takes 32,000 bytes, so every offset DrawPicture computes fits in
// 16 bits. The scroll can start no lower than row 175, or the 25-row window would run past the
// last row.
constexpr int kPictureRows = 200;
constexpr int kIdleSeconds = 3;

// ---- the child: the PC on the terminal host, one workload -----------------

int gReport = -1;

// Sends one line through the pipe to Measure, which splits on the newline. The pipe keeps reports
// out of the pseudo-terminal, whose bytes are being counted.
void Report(const std::string& line)
{
    std::string s = line + "\n";
    ssize_t n     = write(gReport, s.data(), s.size());
    (void)n;
}

// User plus system time of this process alone, so callers subtract two readings to get the cost of
// a stretch of work.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Something like ANSI art: runs of blocks, shades and letters in colours.
void DrawPicture(bool blinking)
{
    // The fixed seed gives the same picture on every run, so byte counts from different runs can
    // be compared.
    std::mt19937 rng(1996);
    // Repeated entries act as weights: of 12 picks, a space has three chances and 0xDB two.
    const uint8_t glyphs[] = {0xDB, 0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, ' ', ' ', ' ', 'q', 0xC4};
    for (int row = 0; row < kPictureRows; ++row) {
        int col = 0;
        while (col < 80) {
            int run    = 1 + static_cast<int>(rng() % 12);
            uint8_t ch = glyphs[rng() % sizeof glyphs];
            // Values below 128 leave bit 7, the blink bit, clear. It is set only for the blinking
            // picture, and only in the 25 rows on screen.
            auto attr  = static_cast<uint8_t>(rng() % 128);
            if (blinking && row < 25 && rng() % 8 == 0) {
                attr |= 0x80;
            }
            // A run is cut at column 80 rather than wrapped. Each cell is one word, character in
            // the low byte and attribute in the high byte.
            for (; run > 0 && col < 80; --run, ++col) {
                pc::MemWriteWord(pc::kColourTextSegment,
                                 static_cast<uint16_t>((row * 80 + col) * 2),
                                 static_cast<uint16_t>(attr << 8 | ch));
            }
        }
    }
}

// Waits for the retrace bit to rise and then to fall, so it returns just as a retrace ends. The
// second loop is what keeps two calls from returning within the same retrace, and so limits the
// workloads to one step a frame.
void WaitRetrace()
{
    while ((pc::PortIn(pc::kPortInputStatus1) & 8) == 0) {
    }
    while ((pc::PortIn(pc::kPortInputStatus1) & 8) != 0) {
    }
}

// One word write sets both registers: the low byte selects the index and the high byte lands in
// the data port after it.
void CrtcWrite(uint8_t index, uint8_t value)
{
    pc::PortOutWord(pc::kPortCrtcIndex, static_cast<uint16_t>(value << 8 | index));
}

// The start address counts cells, not bytes: row 175 is 175 * 80 = 14000, or 0x36B0, sent as 0x36
// and 0xB0. scanLine shifts the picture by part of a row.
void SetStart(int row, int scanLine)
{
    auto cells = static_cast<uint16_t>(row * 80);
    CrtcWrite(pc::kCrtcStartHigh, static_cast<uint8_t>(cells >> 8));
    CrtcWrite(pc::kCrtcStartLow, static_cast<uint8_t>(cells));
    CrtcWrite(pc::kCrtcPresetRowScan, static_cast<uint8_t>(scanLine));
}

// Runs one phase to its end and returns the number of steps, by which main divides the bytes
// written. The names must match the table in main; an unknown one returns 0.
int Workload(const std::string& phase)
{
    pc::Registers r;
    if (phase == "idle" || phase == "idle-blink") {
        r.ax = 0;
        pc::Interrupt(0x16, r);  // the parent types a key after a while
        return 1;
    }
    if (phase == "scroll-rows") {
        int steps = 0;
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass goes down from row 1 to 175, the second back up from 174 to 0: 350
            // steps, each moving the window by exactly one row.
            for (int row = 1; row <= kPictureRows - 25; ++row, ++steps) {
                WaitRetrace();
                SetStart(pass == 0 ? row : kPictureRows - 25 - row, 0);
            }
        }
        return steps;
    }
    if (phase == "scroll-scanlines") {
        // The viewer's 80x25 smooth scroll: one scan line a frame, a row
        // every 16 frames; the terminal shows the row steps.
        int rowSteps = 0;
        for (int line = 1; line <= 16 * 40; ++line) {
            WaitRetrace();
            SetStart(line / 16, line % 16);
            rowSteps += line % 16 == 0 ? 1 : 0;
        }
        return rowSteps;  // bytes are counted per row step
    }
    if (phase == "fade") {
        // DAC registers behind the 16 text colours. They are not simply 0 to 15: colour 6 uses
        // 0x14 and colours 8 to 15 use 0x38 to 0x3F.
        constexpr uint8_t kIndex[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                        0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
        uint8_t rgb[16][3];
        for (int i = 0; i < 16; ++i) {
            // The index is set once per colour; the three data reads then step through red, green
            // and blue.
            pc::PortOut(pc::kPortDacReadIndex, kIndex[i]);
            for (auto& v : rgb[i]) {
                v = pc::PortIn(pc::kPortDacData);
            }
        }
        constexpr int kSteps = 50;
        for (int step = 1; step <= kSteps; ++step) {
            WaitRetrace();
            for (int i = 0; i < 16; ++i) {
                pc::PortOut(pc::kPortDacWriteIndex, kIndex[i]);
                for (uint8_t v : rgb[i]) {
                    // Scales the value saved before the fade, so rounding does not build up from
                    // step to step. A value of 42 becomes 41 at step 1, 21 at step 25 and 0 at
                    // step 50.
                    pc::PortOut(pc::kPortDacData,
                                static_cast<uint8_t>(v * (kSteps - step) / kSteps));
                }
            }
        }
        return kSteps;
    }
    return 0;
}

// The child's side of Measure, which must have put the pipe's descriptor in QUIB_BENCH_FD. It
// reports "start", then "end" with the figures, or a single "error" line if the host or the PC
// does not come up.
int Inner(const std::string& phase)
{
    gReport = std::atoi(std::getenv("QUIB_BENCH_FD"));
    std::string error;
    auto host = host::terminal::TerminalHost::Open(error);
    if (host == nullptr) {
        Report("error " + error);
        return 2;
    }
    std::string warning;
    if (!pc::PcPowerOn(*host, pc::PowerOnOptions{}, error, warning)) {
        Report("error " + error);
        return 2;
    }
    DrawPicture(phase == "idle-blink");
    // Settle: the first repaint is counted on its own.
    pc::PcSleepUntil(pc::PcNowUs() + 300000, host::WaitReason::Timer);
    // Measure switches from settleBytes to bytes on this line, so it has to follow the settling
    // and precede the workload.
    Report("start");
    double cpu0  = CpuSeconds();
    double wall0 = WallSeconds();
    int steps    = Workload(phase);
    double cpu   = CpuSeconds() - cpu0;
    double wall  = WallSeconds() - wall0;
    char line[128];
    std::snprintf(line, sizeof line, "end %.6f %.6f %d", cpu, wall, steps);
    Report(line);
    pc::PcPowerOff();
    host->Close();
    return 0;
}

// ---- the parent: the terminal ---------------------------------------------

struct Result {
    bool ok          = false;
    double cpu       = 0;
    double wall      = 0;
    int steps        = 0;
    long settleBytes = 0;  // the first repaint
    long bytes       = 0;  // during the workload
};

// The TERM the host is run with: the caller's own may be anything.
const char* BenchTerm()
{
    // An empty variable counts as unset. The child's TERM and the heading in main both come from
    // here, so they agree.
    const char* term = std::getenv("QUIB_BENCH_TERM");
    return term != nullptr && term[0] != '\0' ? term : "xterm-256color";
}

// Runs this program again as the child on a new pseudo-terminal and plays the terminal for it:
// reads and counts its output, follows its reports and types the key that ends an idle phase. ok
// stays false unless an "end" line arrives.
Result Measure(const char* self, const std::string& phase)
{
    Result result;
    int report[2];
    if (pipe(report) != 0) {
        return result;
    }
    winsize ws{};
    ws.ws_col  = 80;
    ws.ws_row  = 25;
    int master = -1;
    pid_t pid  = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        close(report[0]);
        setenv("QUIB_BENCH_FD", std::to_string(report[1]).c_str(), 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("TERM", BenchTerm(), 1);
        execl(self, self, "--inner", phase.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end closed, the child's death shows as end of file on
    // the pipe, which ends the loop below.
    close(report[1]);
    bool started     = false;
    bool ended       = false;
    double startedAt = 0;
    bool typed       = false;
    std::string lines;
    char buffer[65536];
    while (!ended) {
        pollfd fds[2] = {
            {   master, POLLIN, 0},
            {report[0], POLLIN, 0}
        };
        // The 50 ms limit lets the loop reach the typing check even while an idle child writes
        // nothing.
        if (poll(fds, 2, 50) < 0 && errno != EINTR) {
            break;
        }
        // The terminal is read before the pipe, so output picked up in the same round as "start"
        // still counts towards the first repaint.
        if ((fds[0].revents & POLLIN) != 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                (started ? result.bytes : result.settleBytes) += n;
            }
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            ssize_t n = read(report[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            lines.append(buffer, static_cast<size_t>(n));
        }
        size_t eol;
        // A read may bring several lines or part of one; an unfinished line stays in the buffer
        // for the next round.
        while ((eol = lines.find('\n')) != std::string::npos) {
            std::string line = lines.substr(0, eol);
            lines.erase(0, eol + 1);
            if (line == "start") {
                started   = true;
                startedAt = WallSeconds();
            } else if (line.rfind("end ", 0) == 0) {
                // What the child wrote before it reported is in the pty now.
                pollfd p{master, POLLIN, 0};
                while (poll(&p, 1, 20) > 0) {
                    ssize_t n = read(master, buffer, sizeof buffer);
                    if (n <= 0) {
                        break;
                    }
                    result.bytes += n;
                }
                std::sscanf(line.c_str(), "end %lf %lf %d", &result.cpu, &result.wall,
                            &result.steps);
                result.ok = true;
                ended     = true;
            } else {
                std::fprintf(stderr, "terminal_bench: %s: %s\n", phase.c_str(), line.c_str());
                ended = true;
            }
        }
        // Typed once, kIdleSeconds after "start"; it releases the keyboard read in Workload. The
        // prefix test covers both idle phases.
        if (started && !typed && WallSeconds() - startedAt > kIdleSeconds &&
            phase.rfind("idle", 0) == 0) {
            typed     = true;
            ssize_t n = write(master, "\r", 1);
            (void)n;
        }
    }
    // Keep reading until the child has gone, so that it never blocks on output.
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0 || read(master, buffer, sizeof buffer) <= 0) {
            break;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    close(report[0]);
    return result;
}

}  // namespace

// Plays two parts: with --inner it is the child that Measure started, otherwise it runs each phase
// in turn and prints the figures.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--inner") == 0) {
        return Inner(argv[2]);
    }
    using host::terminal::ColourMode;
    ColourMode mode = host::terminal::ColourModeFor(BenchTerm(), std::getenv("COLORTERM"),
                                                    host::terminal::kNoTerminfo);
    std::printf("terminal host, 80x25 pseudo-terminal, TERM=%s, %s colours\n", BenchTerm(),
                mode == ColourMode::ColourTrue ? "24-bit"
                : mode == ColourMode::Colour16 ? "16"
                                               : "256");
    struct Phase {
        const char* name;
        const char* what;
    };
    const Phase phases[] = {
        {            "idle",                 "waiting for a key"},
        {      "idle-blink",  "waiting for a key, blinking text"},
        {     "scroll-rows",       "scrolling a row every frame"},
        {"scroll-scanlines", "scrolling a scan line every frame"},
        {            "fade",  "palette fade, a step every frame"},
    };
    long repaint = 0;
    for (const Phase& p : phases) {
        Result r = Measure(argv[0], p.name);
        if (!r.ok) {
            std::printf("%-36s failed\n", p.what);
            continue;
        }
        // Every phase begins with a full repaint, so the largest one seen is kept for the last
        // line.
        repaint = r.settleBytes > repaint ? r.settleBytes : repaint;
        std::printf("%-36s CPU s per wall s %.4f", p.what, r.wall > 0 ? r.cpu / r.wall : 0.0);
        // Idle phases return a nominal step count of 1, so a figure per step would mean nothing
        // for them.
        if (std::strncmp(p.name, "idle", 4) != 0 && r.steps > 0) {
            std::printf("   bytes per step %ld", r.bytes / r.steps);
        }
        std::printf("\n");
    }
    std::printf("%-36s bytes %ld\n", "full repaint of the screen", repaint);
    return 0;
}
