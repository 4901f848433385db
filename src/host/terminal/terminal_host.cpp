#include "host/terminal/terminal_host.h"

#include "host/terminal/glyphs.h"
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
    Charset charset = Charset::CharsetUtf8;
    if (!GlyphCharsetFromEnv(std::getenv("QUIB_CHARSET"), std::getenv("LC_ALL"),
                             std::getenv("LC_CTYPE"), std::getenv("LANG"), charset)) {
        error = "QUIB_CHARSET must be utf8, ascii or cp437";
        return nullptr;
    }
    if (!TerminalAvailable()) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    std::unique_ptr<TerminalHost> h(new TerminalHost());
    h->plan_.charset = charset;
    h->plan_.colour  = ColourModeFromEnv(std::getenv("COLORTERM"));
    // The Linux console knows no cursor shapes and would show the sequence.
    const char* term      = std::getenv("TERM");
    h->plan_.cursorShapes = term == nullptr || std::strncmp(term, "linux", 5) != 0;
    h->blockAsSpace_      = charset == Charset::CharsetAscii;
    h->escapeWaitUs_      = EscapeWaitUs();
    h->insideTmux_        = std::getenv("TMUX") != nullptr ||
                     (term != nullptr &&
                      (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0));
    TerminfoLoadKeys(h->terminfo_);
    if (!TtyOpen(h->plan_.cursorShapes, error)) {
        return nullptr;
    }
    h->startNs_ = MonotonicNs();
    gInstance   = h.get();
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
    if (closed_) {
        return;
    }
    closed_              = true;
    const Snapshot* last = &shown_;
    if (display_ != nullptr) {
        SnapshotTake(*display_, final_);
        last = &final_;
    } else if (haveFinal_) {
        last = &final_;
    }
    TtyClose(TtyIsTaken() ? LeaveRows(*last) : std::string());
    // Keys left in the BIOS buffer are read by whatever reads the terminal
    // next, as DOS would read them after the program.
    const uint8_t* bda = last->bios.data();
    auto word          = [&](int at) { return bda[at] | bda[at + 1] << 8; };
    int head           = word(kBdaKeyboardHead);
    int tail           = word(kBdaKeyboardTail);
    uint8_t typed[16];
    size_t count = 0;
    for (int i = 0; head != tail && head >= kBdaKeyboardStart && head < kBdaKeyboardEnd && i < 16;
         ++i) {
        uint8_t b = KeyToTypedByte(static_cast<uint16_t>(word(head)), TtyEraseChar());
        if (b != 0) {
            typed[count++] = b;
        }
        head += 2;
        if (head >= kBdaKeyboardEnd) {
            head = kBdaKeyboardStart;
        }
    }
    TtyInject(typed, count);
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

void TerminalHost::Attach(const Display* display)
{
    if (display == nullptr && display_ != nullptr) {
        SnapshotTake(*display_, final_);  // the last screen, for Close()
        haveFinal_ = true;
    }
    display_ = display;
    PlanInvalidate(state_);
}

uint64_t TerminalHost::NowUs()
{
    return (MonotonicNs() - startNs_) / 1000u;
}

uint64_t TerminalHost::FramesAt(uint64_t nowUs) const
{
    if (display_ == nullptr) {
        return 0;
    }
    uint64_t frames = display_->frames;
    if (nowUs > display_->timeUs) {
        frames += (nowUs - display_->timeUs) * 1000u / kFrameNs;  // retraces the PC slept through
    }
    return frames;
}

void TerminalHost::ServiceEvents()
{
    bool resized = TtyTakeResized();
    bool resumed = TtyTakeResumed();
    if (sizeKnown_ && !resized && !resumed) {
        return;
    }
    sizeKnown_  = true;
    int oldCols = termCols_;
    if (!TtySize(termCols_, termRows_)) {
        termCols_ = 80;  // no size known: assume the PC's own
        termRows_ = 25;
    }
    if (resized && termCols_ != oldCols && insideTmux_) {
        TtyReenterAlternateScreen();
    }
    small_ = termCols_ < kColumns || termRows_ < kMinTermRows;
    PlanInvalidate(state_);
    if (small_ && TtyIsTaken()) {
        out_.clear();
        PlanNotice(termCols_, termRows_, state_, out_);
        Emit(out_);
    }
}

void TerminalHost::Present()
{
    if (display_ != nullptr) {
        ServiceEvents();
        PresentFrame(display_->frames);
    }
}

void TerminalHost::PresentFrame(uint64_t frames)
{
    if (display_ == nullptr || !TtyIsTaken() || small_) {
        return;
    }
    SnapshotTake(*display_, scratch_);
    bool blinkOn = FrameBlinkOn(frames);
    if (state_.valid && scratch_ == shown_ && (blinkOn == shownBlinkOn_ || !blinks_)) {
        return;  // the usual case at 70 calls a second: a copy and a compare
    }
    shown_        = scratch_;
    shownBlinkOn_ = blinkOn;
    FrameOptions options;
    options.colour       = plan_.colour;
    options.blockAsSpace = blockAsSpace_;
    options.maxRows      = termRows_;
    FrameBuild(shown_, blinkOn, options, frame_);
    blinks_ = frame_.blinks;
    out_.clear();
    PlanFrame(frame_, plan_, termRows_, state_, out_);
    Emit(out_);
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
        if (inputCount_ > 0 && now >= inputSinceUs_ + escapeWaitUs_ && DecodeInput(true)) {
            return;  // the pause has passed: a lone Esc
        }
        PresentFrame(FramesAt(now));  // whatever changed since the last retrace
        if (now >= deadlineUs) {
            return;
        }
        uint64_t wake = deadlineUs;
        if (inputCount_ > 0) {
            wake = std::min(wake, inputSinceUs_ + escapeWaitUs_);
        }
        if (blinks_ && display_ != nullptr) {
            // Blinking goes on while the PC sleeps: wake for the next change.
            uint64_t next = (FramesAt(now) / 16 + 1) * 16;
            wake =
                std::min(wake, display_->timeUs + (next - display_->frames) * kFrameNs / 1000u + 1);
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
        size_t before = queueCount_;
        if (ready > 0 && fds[1].revents != 0) {
            TtyDrainSignalFd();
        }
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
            ReadInput();
        }
        if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            HangUp();  // else poll would return at once, again and again
        }
        if (queueCount_ > before) {
            return;
        }
    }
}

void TerminalHost::ReadInput()
{
    for (bool first = true;; first = false) {
        size_t room = input_.size() - inputCount_;
        int n       = TtyRead(input_.data() + inputCount_, room);
        if (n < 0 || (n == 0 && first)) {
            HangUp();  // readable with nothing to read: the terminal has gone
        }
        if (n == 0) {
            return;
        }
        inputCount_ += static_cast<size_t>(n);
        inputSinceUs_ = NowUs();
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
    while (pos < inputCount_) {
        DecodeResult r = KeyDecode(input_.data() + pos, inputCount_ - pos, paused, &terminfo_);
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
        if (queueCount_ < kQueueSize) {
            queue_[(queueHead_ + queueCount_) % kQueueSize] = r.code;
            ++queueCount_;
            any = true;
        }
    }
    std::memmove(input_.data(), input_.data() + pos, inputCount_ - pos);
    inputCount_ -= pos;
    return any;
}

bool TerminalHost::TakeKey(uint16_t& code)
{
    if (queueCount_ == 0) {
        return false;
    }
    code       = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % kQueueSize;
    --queueCount_;
    return true;
}

void TerminalHost::Tone(unsigned hz)
{
    // The terminal has one sound: its bell, once when a tone starts.
    if (hz != 0 && !toneOn_ && TtyIsTaken()) {
        Emit("\a");
    }
    toneOn_ = hz != 0;
}

std::string TerminalHost::LeaveRows(const Snapshot& snapshot) const
{
    auto frame = std::make_unique<Frame>();
    FrameOptions options;
    options.colour       = plan_.colour;
    options.blockAsSpace = blockAsSpace_;
    FrameBuild(snapshot, true, options, *frame);
    // The rows above the cursor; a cursor inside a row keeps that row too.
    int end = FrameBiosCursorRow(snapshot) + (FrameBiosCursorCol(snapshot) > 0 ? 1 : 0);
    std::string out;
    PlanLeaveRows(*frame, end, plan_, out);
    return out;
}

int TerminalHost::RunChild(const ChildSpec& child)
{
    // A missing program fails before the terminal changes hands: no flicker.
    if (child.program.empty() || access(child.program.c_str(), X_OK) != 0) {
        return -1;
    }
    std::vector<std::string> argStrings;
    argStrings.push_back(child.program);
    argStrings.insert(argStrings.end(), child.args.begin(), child.args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = child.env;
    std::vector<char*> envp;
    for (std::string& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return -1;
    }

    if (display_ != nullptr) {
        SnapshotTake(*display_, scratch_);
    }
    TtyReleaseForChild(LeaveRows(display_ != nullptr ? scratch_ : shown_));
    pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!child.workingDirectory.empty() && chdir(child.workingDirectory.c_str()) != 0) {
            int e     = errno;
            ssize_t n = write(report[1], &e, sizeof e);
            (void)n;
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        int e     = errno;
        ssize_t n = write(report[1], &e, sizeof e);
        (void)n;
        _exit(127);
    }
    close(report[1]);
    int result = -1;
    if (pid > 0) {
        // The report pipe closes at exec; an errno in it means exec failed.
        int e     = 0;
        ssize_t n = 0;
        do {
            n = read(report[0], &e, sizeof e);
        } while (n < 0 && errno == EINTR);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (n <= 0) {
            if (WIFEXITED(status)) {
                result = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                result = 128 + WTERMSIG(status);
            }
        }
    }
    close(report[0]);
    TtyRetakeAfterChild();
    inputCount_ = 0;  // half a sequence from before the child means nothing now
    PlanInvalidate(state_);
    return result;
}

}  // namespace host::terminal
