#include "host/terminal/tty.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace host::terminal {

namespace {

constexpr int kIn  = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// The alternate screen (xterm saves the cursor with it); the planner paints.
// xterm's own modes besides: Alt sends ESC before the key (1036, saved
// first), as the decoder reads Alt, rather than setting the eighth bit.
constexpr std::string_view kEnterXterm = "\x1b[?1036s\x1b[?1036h\x1b[?1049h";
constexpr std::string_view kEnterPlain = "\x1b[?1049h";
// CAN first: it ends any escape sequence a signal cut short. Then default
// colours, the whole screen as scroll region, the user's cursor shape, the
// cursor shown, the normal screen with its cursor back, and the Alt mode
// as it was.
constexpr std::string_view kLeaveXterm = "\x18\x1b[0m\x1b[r\x1b[0 q\x1b[?25h\x1b[?1049l\x1b[?1036r";
constexpr std::string_view kLeavePlain = "\x18\x1b[0m\x1b[r\x1b[?25h\x1b[?1049l";

// Signals that end the program: the terminal comes back, then the signal's
// own action. SIGINT is Ctrl-C, which ends the program at once.
constexpr int kEndSignals[]   = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Everything here is read by signal handlers: plain data and lock-free atomics.
struct TtyGlobals {
    termios saved{};
    termios raw{};
    volatile sig_atomic_t open      = 0;
    volatile sig_atomic_t taken     = 0;  // raw mode and alternate screen in force
    volatile sig_atomic_t wantTaken = 0;  // ours unless a child has it
    volatile sig_atomic_t child     = 0;
    std::atomic<bool> resized{false};
    std::atomic<bool> resumed{false};
    int wakeRead           = -1;
    int wakeWrite          = -1;
    std::string_view enter = kEnterPlain;
    std::string_view leave = kLeavePlain;
    struct sigaction old[NSIG] {};
    bool installed[NSIG]{};
    bool atExitRegistered = false;
};
TtyGlobals g;

static_assert(std::atomic<bool>::is_always_lock_free);

// write() until done; async-signal-safe.
bool WriteAll(const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(kOut, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd p{kOut, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(std::string_view s)
{
    return WriteAll(s.data(), s.size());
}

void Wake()
{
    if (g.wakeWrite >= 0) {
        char c    = 1;
        ssize_t n = write(g.wakeWrite, &c, 1);
        (void)n;  // a full pipe already wakes
    }
}

bool Foreground()
{
    return tcgetpgrp(kIn) == getpgrp();
}

// Async-signal-safe: tcsetattr and write only.
void TakeNow()
{
    while (tcsetattr(kIn, TCSANOW, &g.raw) != 0 && errno == EINTR) {
    }
    WriteAll(g.enter);
    g.taken = 1;
}

void RestoreNow()
{
    if (g.taken != 0) {
        WriteAll(g.leave);
        while (tcsetattr(kIn, TCSANOW, &g.saved) != 0 && errno == EINTR) {
        }
        g.taken = 0;
    }
}

void SetAction(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void OnEnd(int sig)
{
    int savedErrno = errno;
    if (g.child != 0 && (sig == SIGINT || sig == SIGQUIT)) {
        errno = savedErrno;  // the child's Ctrl-C, not ours
        return;
    }
    RestoreNow();
    SetAction(sig, SIG_DFL);
    raise(sig);  // delivered when this handler returns
    errno = savedErrno;
}

void OnCrash(int sig)
{
    int savedErrno = errno;
    RestoreNow();
    // Back to what was there (the default, or a sanitizer's report).
    struct sigaction previous = g.old[sig];
    if (previous.sa_handler == SIG_IGN) {
        previous.sa_handler = SIG_DFL;
    }
    sigaction(sig, &previous, nullptr);
    raise(sig);
    errno = savedErrno;
}

void Resume()
{
    if (g.open != 0 && g.wantTaken != 0 && Foreground()) {
        TakeNow();  // also after SIGSTOP: the shell may have changed the settings
    }
    g.resumed = true;
    Wake();
}

void OnStop(int)
{
    int savedErrno = errno;
    if (g.wantTaken != 0) {
        RestoreNow();
    }
    SetAction(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    SetAction(SIGTSTP, OnStop);
    Resume();
    errno = savedErrno;
}

void OnContinue(int)
{
    int savedErrno = errno;
    Resume();
    errno = savedErrno;
}

void OnResize(int)
{
    int savedErrno = errno;
    g.resized      = true;
    Wake();
    errno = savedErrno;
}

void Install(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(sig, nullptr, &g.old[sig]) != 0) {
        return;
    }
    // A signal the program was started ignoring (nohup, a background job
    // without job control) stays ignored.
    if (g.old[sig].sa_handler == SIG_IGN && sig != SIGCONT && sig != SIGWINCH) {
        return;
    }
    sigaction(sig, &sa, nullptr);
    g.installed[sig] = true;
}

void UninstallAll()
{
    for (int sig = 1; sig < NSIG; ++sig) {
        if (g.installed[sig]) {
            sigaction(sig, &g.old[sig], nullptr);
            g.installed[sig] = false;
        }
    }
}

void AtExit()
{
    if (g.open != 0) {
        RestoreNow();
    }
}

}  // namespace

bool TtyOpen(bool xtermModes, std::string& error)
{
    if (g.open != 0) {
        error = "the terminal is already in use";
        return false;
    }
    if (isatty(kIn) == 0 || isatty(kOut) == 0) {
        error = "standard input and output are not a terminal";
        return false;
    }
    if (tcgetattr(kIn, &g.saved) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    g.wakeRead  = fds[0];
    g.wakeWrite = fds[1];
    g.enter     = xtermModes ? kEnterXterm : kEnterPlain;
    g.leave     = xtermModes ? kLeaveXterm : kLeavePlain;
    // Raw input, but Ctrl-C, Ctrl-Z and Ctrl-\ stay signals: Ctrl-C ends the
    // program at once and Ctrl-Z stops it, as in any terminal program.
    g.raw = g.saved;
    g.raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    g.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    g.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    g.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    g.raw.c_cflag |= CS8;
    g.raw.c_cc[VMIN]  = 0;
    g.raw.c_cc[VTIME] = 0;

    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    for (int sig : kEndSignals) {
        Install(sig, OnEnd);
    }
    for (int sig : kCrashSignals) {
        Install(sig, OnCrash);
    }
    Install(SIGTSTP, OnStop);
    Install(SIGCONT, OnContinue);
    Install(SIGWINCH, OnResize);
    g.open      = 1;
    g.wantTaken = 1;
    g.child     = 0;
    TakeNow();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!g.atExitRegistered) {
        g.atExitRegistered = true;
        std::atexit(AtExit);
    }
    return true;
}

void TtyClose(std::string_view farewell)
{
    if (g.open == 0) {
        return;
    }
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    if (g.taken != 0) {
        std::string bytes(g.leave);
        bytes += farewell;
        WriteAll(bytes);
        while (tcsetattr(kIn, TCSANOW, &g.saved) != 0 && errno == EINTR) {
        }
        g.taken = 0;
    }
    g.wantTaken = 0;
    g.open      = 0;
    UninstallAll();
    close(g.wakeRead);
    close(g.wakeWrite);
    g.wakeRead  = -1;
    g.wakeWrite = -1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool TtyIsTaken()
{
    return g.taken != 0;
}

void TtyReleaseForChild(std::string_view farewell)
{
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    g.wantTaken = 0;
    g.child     = 1;
    if (g.taken != 0) {
        std::string bytes(g.leave);
        bytes += farewell;
        WriteAll(bytes);
        while (tcsetattr(kIn, TCSANOW, &g.saved) != 0 && errno == EINTR) {
        }
        g.taken = 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TtyRetakeAfterChild()
{
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    // A shell with job control may have kept the terminal for its own group.
    if (!Foreground()) {
        tcsetpgrp(kIn, getpgrp());  // allowed while SIGTTOU is blocked
    }
    g.child     = 0;
    g.wantTaken = 1;
    if (Foreground()) {
        TakeNow();
    }
    g.resumed = true;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TtyReenterAlternateScreen()
{
    if (g.taken != 0) {
        WriteAll("\x1b[?1049l\x1b[?1049h");
    }
}

int TtySignalFd()
{
    return g.wakeRead;
}

void TtyDrainSignalFd()
{
    char buffer[64];
    while (g.wakeRead >= 0 && read(g.wakeRead, buffer, sizeof buffer) > 0) {
    }
}

bool TtyTakeResized()
{
    return g.resized.exchange(false);
}

bool TtyTakeResumed()
{
    return g.resumed.exchange(false);
}

bool TtyWrite(std::string_view bytes)
{
    return WriteAll(bytes);
}

int TtyRead(uint8_t* buffer, size_t size)
{
    ssize_t n = read(kIn, buffer, size);
    if (n < 0) {
        return errno == EINTR || errno == EAGAIN ? 0 : -1;
    }
    return static_cast<int>(n);
}

bool TtySize(int& cols, int& rows)
{
    winsize ws{};
    if (ioctl(kOut, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) {
        return false;
    }
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

}  // namespace host::terminal
