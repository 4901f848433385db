#include "host/terminal/terminal_host.h"

#include "host/child_spawn.h"
#include "host/terminal/glyphs.h"
#include "host/terminal/last_screen.h"
#include "host/terminal/terminfo_keys.h"
#include "host/terminal/tty.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace host::terminal {

namespace {

constexpr uint64_t kFrameNs = 14285714;  // the PC's display: 70 frames a second

// The one open host, for exit(): it leaves the terminal as Close() does.
TerminalHost* gInstance = nullptr;
bool gAtExitRegistered  = false;

void CloseAtExit()
{
    if (gInstance != nullptr) {
        gInstance->Close();
    }
}

uint64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// ESCDELAY, the curses setting for the lone-Esc pause, in milliseconds.
uint64_t EscapeWaitUs()
{
    const char* value = std::getenv("ESCDELAY");
    if (value == nullptr || value[0] == '\0') {
        return kEscapeWaitMs * 1000u;
    }
    char* end = nullptr;
    long ms   = std::strtol(value, &end, 10);
    if (*end != '\0' || ms < 0) {
        return kEscapeWaitMs * 1000u;
    }
    return static_cast<uint64_t>(ms > 1000 ? 1000 : ms) * 1000u;
}

// The terminal has gone: end as a hang-up would.
[[noreturn]] void HangUp()
{
    raise(SIGHUP);
    if (gInstance != nullptr) {
        gInstance->Close();
    }
    std::_Exit(128 + SIGHUP);  // SIGHUP was ignored (nohup): end all the same
}

}  // namespace

bool TerminalAvailable()
{
    return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
}

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error)
{
    if (gInstance != nullptr) {
        error = "the terminal host is already open";
        return nullptr;
    }
    // The entry's keys and colours, read before the host exists so that the
    // colour mode comes from the same place as the window's last screen.
    KeyTable keys;
    int colours = kNoTerminfo;
    TerminfoLoad(keys, colours);
    LeaveOptions leave;
    if (!LeaveOptionsFromEnvironment(colours, leave, error)) {
        return nullptr;
    }
    if (!TerminalAvailable()) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    std::unique_ptr<TerminalHost> h(new TerminalHost());
    h->terminfo        = keys;
    h->plan            = leave.plan;
    h->charsetByLocale = leave.charsetByLocale;
    h->blockAsSpace    = leave.blockAsSpace;
    const char* term   = std::getenv("TERM");
    h->escapeWaitUs    = EscapeWaitUs();
    h->insideTmux      = std::getenv("TMUX") != nullptr ||
                    (term != nullptr &&
                     (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0));
    if (!TtyOpen(h->plan.cursorShapes, error)) {
        return nullptr;
    }
    h->startNs = MonotonicNs();
    gInstance  = h.get();
    if (!gAtExitRegistered) {
        gAtExitRegistered = true;
        std::atexit(CloseAtExit);
    }
    h->ServiceEvents();
    return h;
}

TerminalHost::~TerminalHost()
{
    Close();
}

void TerminalHost::Close()
{
    if (closed) {
        return;
    }
    closed               = true;
    const Snapshot* last = &shown;
    if (display != nullptr) {
        SnapshotTake(*display, lastScreen);
        last = &lastScreen;
    } else if (haveLastScreen) {
        last = &lastScreen;
    }
    TtyClose(TtyIsTaken() ? LeaveRows(*last) : std::string());
    if (charsetByLocale) {
        // Said where it stays readable: after the screen is given back.
        static constexpr char kHint[] =
            "Not a UTF-8 locale: QUIB_CHARSET=utf8 shows the real characters.\n";
        ssize_t n = write(STDERR_FILENO, kHint, sizeof kHint - 1);
        (void)n;  // nothing more to do about a lost hint
    }
    // Keys left in the BIOS buffer stay in the PC: pushing them into the
    // terminal's input would type them into whatever reads it next.
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

void TerminalHost::Attach(const Display* attached)
{
    if (attached == nullptr && display != nullptr) {
        SnapshotTake(*display, lastScreen);  // the last screen, for Close()
        haveLastScreen = true;
    }
    display = attached;
    PlanInvalidate(state);
}

uint64_t TerminalHost::NowUs()
{
    return (MonotonicNs() - startNs) / 1000u;
}

uint64_t TerminalHost::FramesAt(uint64_t nowUs) const
{
    if (display == nullptr) {
        return 0;
    }
    uint64_t frames = display->frames;
    if (nowUs > display->timeUs) {
        frames += (nowUs - display->timeUs) * 1000u / kFrameNs;  // retraces the PC slept through
    }
    return frames;
}

void TerminalHost::ServiceEvents()
{
    bool resized = TtyTakeResized();
    bool resumed = TtyTakeResumed();
    if (sizeKnown && !resized && !resumed) {
        return;
    }
    sizeKnown   = true;
    int oldCols = termCols;
    if (!TtySize(termCols, termRows)) {
        termCols = 80;  // no size known: assume the PC's own
        termRows = 25;
    }
    if (resized && termCols != oldCols && insideTmux) {
        TtyReenterAlternateScreen();
    }
    tooSmall = termCols < kColumns || termRows < kMinTermRows;
    PlanInvalidate(state);
    if (tooSmall && TtyIsTaken()) {
        output.clear();
        PlanNotice(termCols, termRows, state, output);
        Emit(output);
    }
}

void TerminalHost::Present()
{
    if (display != nullptr) {
        ServiceEvents();
        PresentFrame(display->frames);
    }
}

void TerminalHost::PresentFrame(uint64_t frames)
{
    if (display == nullptr || !TtyIsTaken() || tooSmall) {
        return;
    }
    SnapshotTake(*display, scratch);
    bool blinkOn = FrameBlinkOn(frames);
    if (state.valid && scratch == shown && (blinkOn == shownBlinkOn || !blinks)) {
        return;  // the usual case at 70 calls a second: a copy and a compare
    }
    shown        = scratch;
    shownBlinkOn = blinkOn;
    FrameOptions options;
    options.colour       = plan.colour;
    options.blockAsSpace = blockAsSpace;
    options.maxRows      = termRows;
    FrameBuild(shown, blinkOn, options, frame);
    blinks = frame.blinks;
    output.clear();
    PlanFrame(frame, plan, termRows, state, output);
    Emit(output);
}

void TerminalHost::Emit(const std::string& bytes)
{
    if (!bytes.empty() && !TtyWrite(bytes)) {
        HangUp();
    }
}

void TerminalHost::WaitUntil(uint64_t deadlineUs, WaitReason reason)
{
    (void)reason;
    for (;;) {
        ServiceEvents();
        uint64_t now = NowUs();
        if (inputCount > 0 && now >= inputSinceUs + escapeWaitUs && DecodeInput(true)) {
            return;  // the pause has passed: a lone Esc
        }
        PresentFrame(FramesAt(now));  // whatever changed since the last retrace
        if (now >= deadlineUs) {
            return;
        }
        uint64_t wake = deadlineUs;
        if (inputCount > 0) {
            wake = std::min(wake, inputSinceUs + escapeWaitUs);
        }
        if (blinks && display != nullptr) {
            // Blinking goes on while the PC sleeps: wake for the next change.
            uint64_t next = (FramesAt(now) / 16 + 1) * 16;
            wake =
                std::min(wake, display->timeUs + (next - display->frames) * kFrameNs / 1000u + 1);
        }
        // Not taken (a background job): the keys are not ours to read.
        pollfd fds[2] = {};
        fds[0]        = {TtyIsTaken() ? STDIN_FILENO : -1, POLLIN, 0};
        fds[1]        = {TtySignalFd(), POLLIN, 0};
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (wake != kNoDeadline) {
            uint64_t us     = wake > now ? wake - now : 0;
            timeout.tv_sec  = static_cast<time_t>(us / 1000000u);
            timeout.tv_nsec = static_cast<long>(us % 1000000u * 1000u);
            timeoutPtr      = &timeout;
        }
        int ready     = ppoll(fds, 2, timeoutPtr, nullptr);
        size_t before = queueCount;
        if (ready > 0 && fds[1].revents != 0) {
            TtyDrainSignalFd();
        }
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            ReadInput();
        }
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            HangUp();  // else poll would return at once, again and again
        }
        if (queueCount > before) {
            return;
        }
    }
}

void TerminalHost::ReadInput()
{
    for (bool first = true;; first = false) {
        size_t room = input.size() - inputCount;
        int n       = TtyRead(input.data() + inputCount, room);
        if (n < 0 || (n == 0 && first)) {
            HangUp();  // readable with nothing to read: the terminal has gone
        }
        if (n == 0) {
            return;
        }
        inputCount += static_cast<size_t>(n);
        inputSinceUs = NowUs();
        DecodeInput(false);
        if (static_cast<size_t>(n) < room) {
            return;
        }
    }
}

bool TerminalHost::DecodeInput(bool paused)
{
    bool any   = false;
    size_t pos = 0;
    while (pos < inputCount) {
        DecodeResult r = KeyDecode(input.data() + pos, inputCount - pos, paused, &terminfo);
        if (r.status == DecodeStatus::DecodeNeedMore) {
            break;
        }
        pos += r.used > 0 ? r.used : 1;
        if (r.status != DecodeStatus::DecodeKey) {
            continue;
        }
        if (r.code == 0x2E03) {
            raise(SIGINT);  // Ctrl-C as a byte (no intr character set): ends at once all the same
        }
        if (queueCount < kQueueSize) {
            queue[(queueHead + queueCount) % kQueueSize] = r.code;
            ++queueCount;
            any = true;
        }
    }
    std::memmove(input.data(), input.data() + pos, inputCount - pos);
    inputCount -= pos;
    return any;
}

bool TerminalHost::TakeKey(uint16_t& code)
{
    if (queueCount == 0) {
        return false;
    }
    code      = queue[queueHead];
    queueHead = (queueHead + 1) % kQueueSize;
    --queueCount;
    return true;
}

void TerminalHost::Tone(unsigned hz)
{
    // The terminal has one sound: its bell, once when a tone starts.
    if (hz != 0 && !toneOn && TtyIsTaken()) {
        Emit("\a");
    }
    toneOn = hz != 0;
}

std::string TerminalHost::LeaveRows(const Snapshot& snapshot) const
{
    LeaveOptions options{plan, blockAsSpace, charsetByLocale, termCols};
    return LeaveRowsText(snapshot, options);
}

int TerminalHost::RunChild(const ChildSpec& child)
{
    // A missing program fails before the terminal changes hands: no flicker.
    if (child.program.empty() || access(child.program.c_str(), X_OK) != 0) {
        return -1;
    }
    if (display != nullptr) {
        SnapshotTake(*display, scratch);
    }
    TtyReleaseForChild(LeaveRows(display != nullptr ? scratch : shown));
    std::error_code error;
    pid_t pid  = SpawnChild(child, true, error);
    int result = pid < 0 ? -1 : WaitChild(pid);
    TtyRetakeAfterChild();
    inputCount = 0;  // half a sequence from before the child means nothing now
    PlanInvalidate(state);
    return result;
}

}  // namespace host::terminal
