// Figures of the window host on the real clock, with the PC doing what the
// art viewer does: one scroll step per vertical retrace through the CRT
// controller, or waiting for a key. Not a test: it prints what it measured.
//
//   window_bench scroll|tall|idle [SECONDS]
//
// scroll: frames presented per second (the PC gives 70), frames dropped
// (retraces whose picture never reached the screen), the longest gap between
// two presented frames, and CPU seconds per wall second of this process.
// tall: the same figures for the art viewer itself, SAUCE-aware, in the
// automatic scroll of a 1,000-row picture, whose rows are copied into text
// memory ahead of the window as it goes; Esc ends it after SECONDS.
// idle: CPU seconds per wall second while the PC waits for a key.

#include "ansi/ansi_screen.h"
#include "dos/runtime.h"
#include "host/window/window_host.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/art_viewer.h"
#include "viewer/viewer_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kPictureRows     = 205;  // the viewer's tallest picture
constexpr int kScanLinesPerRow = 16;

// Forwards to the window host and notes when each picture reached the screen.
class TimingHost final : public host::Host {
  public:
    explicit TimingHost(host::window::WindowHost& inner) : inner(inner) {}

    void Attach(const host::Display* display) override
    {
        inner.Attach(display);
    }
    uint64_t NowUs() override
    {
        return inner.NowUs();
    }
    void WaitUntil(uint64_t deadlineUs, host::WaitReason reason) override
    {
        inner.WaitUntil(deadlineUs, reason);
    }
    bool TakeKey(uint16_t& code) override
    {
        if (escAtUs != 0 && inner.NowUs() >= escAtUs) {
            escAtUs = 0;
            code    = 0x011B;  // Esc
            return true;
        }
        return inner.TakeKey(code);
    }
    void Tone(unsigned hz) override
    {
        inner.Tone(hz);
    }
    int RunChild(const host::ChildSpec& child) override
    {
        return inner.RunChild(child);
    }
    void Present() override
    {
        uint64_t before = inner.Stats().framesShown;
        inner.Present();
        if (measuring && inner.Stats().framesShown != before) {
            uint64_t now = inner.NowUs();
            if (lastShownUs != 0) {
                longestGapUs = std::max(longestGapUs, now - lastShownUs);
            }
            lastShownUs = now;
        }
    }

    host::window::WindowHost& inner;
    bool measuring        = false;
    uint64_t escAtUs      = 0;  // a typed Esc at this time, when not 0
    uint64_t lastShownUs  = 0;
    uint64_t longestGapUs = 0;
};

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void WriteCrtc(uint8_t index, uint8_t value)
{
    pc::PortOut(pc::kPortCrtcIndex, index);
    pc::PortOut(pc::kPortCrtcData, value);
}

void WaitRetraceBit(bool set)
{
    while (((pc::PortIn(pc::kPortInputStatus1) & 0x08) != 0) != set) {
    }
}

// A picture of kPictureRows rows, every row different.
void FillPicture()
{
    for (int row = 0; row < kPictureRows; ++row) {
        for (int col = 0; col < 80; ++col) {
            auto at = static_cast<uint16_t>(row * 160 + col * 2);
            pc::MemWriteByte(pc::kColourTextSegment, at,
                             static_cast<uint8_t>(0xB0 + (row + col) % 48));
            pc::MemWriteByte(pc::kColourTextSegment, static_cast<uint16_t>(at + 1),
                             static_cast<uint8_t>(((row % 15) + 1) | ((col / 10) % 8) << 4));
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool tall      = argc >= 2 && std::strcmp(argv[1], "tall") == 0;
    bool scroll    = tall || (argc >= 2 && std::strcmp(argv[1], "scroll") == 0);
    bool idle      = argc >= 2 && std::strcmp(argv[1], "idle") == 0;
    double seconds = argc >= 3 ? std::atof(argv[2]) : 10.0;
    if ((!scroll && !idle) || seconds <= 0) {
        std::fprintf(stderr, "usage: window_bench scroll|tall|idle [SECONDS]\n");
        return 2;
    }
    pc::PowerOnOptions power;
    std::string folder;
    if (tall) {
        // The picture on a drive of its own; the switch in the environment
        // the PC's DOS is built from.
        char pattern[] = "/tmp/quib-window-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::fprintf(stderr, "window_bench: cannot make a folder in /tmp\n");
            return 2;
        }
        folder = pattern;
        std::ofstream out(folder + "/TALL.ANS", std::ios::binary);
        for (int row = 1; row <= 1000; ++row) {
            out << "\x1b[" << 30 + row % 8 << ";" << 40 + (row / 8) % 8 << "mrow " << row
                << std::string(70, static_cast<char>(0xB0 + row % 3)) << "\r\n";
        }
        power.drives      = "C=" + folder;
        power.startFolder = folder;
        setenv("QUIB_SAUCE", "1", 1);
    }
    host::window::WindowOptions options;
    std::string error, warning;
    if (!host::window::WindowOptionsFromEnvironment(options, error)) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 2;
    }
    auto window = host::window::WindowHost::Create(options, error);
    if (!window) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 2;
    }
    TimingHost host(*window);
    if (!pc::PcPowerOn(host, power, error, warning)) {
        std::fprintf(stderr, "window_bench: %s\n", error.c_str());
        return 2;
    }
    FillPicture();
    WriteCrtc(pc::kCrtcCursorStart, 0x20);  // the cursor hidden, as the browser keeps it

    // A second of settling (window mapped, first frames out) before measuring.
    pc::PcSleepUntil(pc::PcNowUs() + 1'000'000, host::WaitReason::Timer);
    host.measuring                   = true;
    host::window::WindowStats before = window->Stats();
    uint64_t framesBefore            = pc::PcFrames();
    double cpuBefore                 = CpuSeconds();
    uint64_t startUs                 = pc::PcNowUs();
    auto lengthUs                    = static_cast<uint64_t>(seconds * 1e6);
    if (tall) {
        PipeInit();
        ConsoleInit();
        AnsiInit();
        DosRuntimeInit();
        ViewerStateInit();
        viewer.selectedName = std::string_view("TALL.ANS");
        viewer.viewMode     = kViewMode80x25;
        viewer.autoScroll   = 1;
        host.escAtUs        = startUs + lengthUs;
        ClearVideoMemory();
        ViewFile();
    } else if (scroll) {
        // The viewer's loop: new start address and preset row scan in each
        // retrace, one scan line a frame, down to the end and back.
        // Line 0 is on screen since the settling; each retrace brings a new one.
        int last = (kPictureRows - 25) * kScanLinesPerRow;
        int line = 1;
        int step = 1;
        while (pc::PcNowUs() - startUs < lengthUs) {
            WaitRetraceBit(true);
            auto start = static_cast<uint16_t>(line / kScanLinesPerRow * 80);
            WriteCrtc(pc::kCrtcStartHigh, static_cast<uint8_t>(start >> 8));
            WriteCrtc(pc::kCrtcStartLow, static_cast<uint8_t>(start));
            WriteCrtc(pc::kCrtcPresetRowScan, static_cast<uint8_t>(line % kScanLinesPerRow));
            WaitRetraceBit(false);
            if (line + step < 0 || line + step > last) {
                step = -step;
            }
            line += step;
        }
    } else {
        pc::PcSleepUntil(startUs + lengthUs, host::WaitReason::KeyboardRead);
    }
    double wall                            = static_cast<double>(pc::PcNowUs() - startUs) / 1e6;
    double cpu                             = CpuSeconds() - cpuBefore;
    const host::window::WindowStats& after = window->Stats();
    uint64_t frames                        = pc::PcFrames() - framesBefore;
    uint64_t shown                         = after.framesShown - before.framesShown;
    uint64_t uploads                       = after.uploads - before.uploads;
    if (scroll) {
        std::printf("window %s (%s): %.1f s, %llu retraces, %llu frames presented, %.1f frames/s, "
                    "%llu dropped, longest gap %.1f ms, %.3f CPU s per wall s\n",
                    tall ? "tall picture" : "scroll", window->DrawingWay(), wall,
                    static_cast<unsigned long long>(frames), static_cast<unsigned long long>(shown),
                    static_cast<double>(shown) / wall,
                    static_cast<unsigned long long>(frames > uploads ? frames - uploads : 0),
                    static_cast<double>(host.longestGapUs) / 1000.0, cpu / wall);
    } else {
        std::printf("window idle (%s): %.1f s, %llu frames presented, %.4f CPU s per wall s\n",
                    window->DrawingWay(), wall, static_cast<unsigned long long>(shown), cpu / wall);
    }
    pc::PcPowerOff();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return 0;
}
