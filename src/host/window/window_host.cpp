#include "host/window/window_host.h"

#include "host/child_spawn.h"
#include "host/key_queue.h"
#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "host/snapshot.h"
#include "host/window/canvas.h"
#include "host/window/child_process.h"
#include "host/window/key_map.h"
#include "host/window/sdl_api.h"
#include "host/window/speaker.h"

#ifdef QUIB_HAVE_HOST_TERMINAL
#include "host/terminal/last_screen.h"
#include "host/terminal/terminfo_keys.h"
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host::window {

namespace {

constexpr size_t kKeyQueueSize  = 64;  // a typist far ahead of the program loses keys, as on a PC
constexpr int kDecorationMargin = 64;  // title bar and panels, kept free when sizing the window

}  // namespace

struct WindowHost::State {
    WindowOptions options;
    SDL_Window* window = nullptr;
    Canvas canvas;
    const Display* display = nullptr;
    Snapshot last;
    Snapshot next;
    bool haveFrame  = false;
    bool needsDraw  = true;
    bool drawWhole  = true;  // the borders too: after exposure, resize, full screen
    bool fullScreen = false;
    KeyTranslator translator;
    KeyQueue keys{kKeyQueueSize};
    uint64_t keysArrived = 0;
    Speaker speaker;
    WindowStats stats;
    std::string startFolder;
    uint32_t childEndedEvent = 0;
    bool inChild             = false;
    bool quitAfterChild      = false;
    bool videoStarted        = false;
#ifdef QUIB_HAVE_HOST_TERMINAL
    Snapshot lastScreen;  // the display when it was detached
    bool haveLastScreen = false;
#endif
};

bool WindowOptionsFromEnvironment(WindowOptions& options, std::string& error)
{
    if (program_invocation_short_name != nullptr && *program_invocation_short_name != '\0') {
        options.title = program_invocation_short_name;
    }
    const char* aspect = std::getenv("QUIB_ASPECT");
    if (aspect == nullptr || *aspect == '\0' || std::strcmp(aspect, "1:1") == 0) {
        options.aspect = Aspect::Square;
    } else if (std::strcmp(aspect, "4:3") == 0) {
        options.aspect = Aspect::FourThree;
    } else {
        error = std::string("QUIB_ASPECT must be 4:3 or 1:1, not \"") + aspect + "\"";
        return false;
    }
    return true;
}

bool WindowDisplayNamed()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') {
            return true;
        }
    }
    return false;
}

bool WindowPreferred()
{
    bool ssh      = std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
    bool terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
    return WindowDisplayNamed() && !(ssh && terminal);
}

WindowHost::WindowHost() : s(std::make_unique<State>()) {}

std::unique_ptr<WindowHost> WindowHost::Create(const WindowOptions& options, std::string& error)
{
    if (!render::LoadFonts(error)) {
        return nullptr;
    }
    std::string missing;
    if (!SdlLoad(missing)) {
        error = "cannot open a window: " + missing;
        return nullptr;
    }
    // A browser waiting for a key should not keep the screen saver away,
    // and a compositor should go on compositing a window like any other.
    Sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    Sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    Sdl().SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    Sdl().SetHint(SDL_HINT_APP_NAME, options.title.c_str());
    // The window's surface as plain shared memory: without this SDL backs it
    // with a renderer, which loads OpenGL (Mesa and LLVM without a GPU).
    Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the desktops the environment names, unless the user names SDL's
    // driver: SDL would otherwise go on to the console's KMSDRM or to its
    // invisible offscreen driver, and the program would run unseen.
    const char* named = std::getenv("SDL_VIDEODRIVER");
    bool userDriver   = named != nullptr && *named != '\0';
    if (!userDriver) {
        std::string drivers;
        for (auto [variable, driver] : {
                 std::pair{        "DISPLAY",     "x11"},
                 {"WAYLAND_DISPLAY", "wayland"}
        }) {
            const char* v = std::getenv(variable);
            if (v != nullptr && *v != '\0') {
                drivers += (drivers.empty() ? "" : ",") + std::string(driver);
            }
        }
        if (drivers.empty()) {
            error = "cannot open a window: no desktop display (DISPLAY or WAYLAND_DISPLAY) is set";
            return nullptr;
        }
        Sdl().SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    }
    if (Sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + Sdl().GetError();
        return nullptr;
    }
    std::unique_ptr<WindowHost> h(new WindowHost());
    State& s       = *h->s;
    s.videoStarted = true;  // given back by the destructor, also when the rest fails
    s.options      = options;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        s.startFolder = cwd;
    }

    // The largest whole factor that fits the desktop, title bar included.
    int factor = 1;
    SDL_Rect usable;
    if (Sdl().GetDisplayUsableBounds(0, &usable) == 0) {
        factor =
            std::max(1, std::min(usable.w / render::kWidth,
                                 (usable.h - kDecorationMargin) / LayoutHeight(1, options.aspect)));
    }
    s.window = Sdl().CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, factor * render::kWidth,
                                  LayoutHeight(factor, options.aspect), SDL_WINDOW_RESIZABLE);
    if (s.window == nullptr) {
        error = std::string("cannot open a window: ") + Sdl().GetError();
        return nullptr;
    }
    Sdl().SetWindowMinimumSize(s.window, render::kWidth / 4, render::kHeight / 4);
    if (!s.canvas.Open(s.window, options.aspect, error)) {
        return nullptr;
    }
    s.childEndedEvent = Sdl().RegisterEvents(1);
    Sdl().StartTextInput();
    h->Present();
    return h;
}

namespace {

void CloseAll(WindowHost::State& s)
{
    s.speaker.Close();
    s.canvas.Close();
    if (s.window != nullptr) {
        Sdl().DestroyWindow(s.window);
        s.window = nullptr;
    }
    if (s.videoStarted) {
        Sdl().StopTextInput();
        Sdl().QuitSubSystem(SDL_INIT_VIDEO);
        s.videoStarted = false;
    }
}

// Closing the window ends the program at once, as switching a PC off
// would: settings already written stay written, nothing is asked.
[[noreturn]] void EndAtOnce(WindowHost::State& s)
{
    CloseAll(s);
    Sdl().Quit();
    if (!s.startFolder.empty() && chdir(s.startFolder.c_str()) != 0) {
        // Nothing to do: the folder went away while the program ran.
    }
    std::exit(0);
}

void Draw(WindowHost::State& s)
{
    s.canvas.Draw(s.drawWhole);
    s.needsDraw = false;
    s.drawWhole = false;
    ++s.stats.framesShown;
}

void QueueKeys(WindowHost::State& s, const KeyCodes& codes)
{
    for (int i = 0; i < codes.count; ++i) {
        if (s.keys.Push(codes.codes[i])) {
            ++s.keysArrived;
        }
    }
}

void ToggleFullScreen(WindowHost::State& s)
{
    s.fullScreen = !s.fullScreen;
    Sdl().SetWindowFullscreen(s.window, s.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Sdl().ShowCursor(s.fullScreen ? SDL_DISABLE : SDL_ENABLE);
    s.needsDraw = true;
    s.drawWhole = true;
}

void HandleEvent(WindowHost::State& s, const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        // The window's close button, or SIGINT/SIGTERM, which SDL turns into this.
        if (s.inChild) {
            s.quitAfterChild = true;
        } else {
            EndAtOnce(s);
        }
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (s.inChild) {
                s.quitAfterChild = true;
            } else {
                EndAtOnce(s);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            s.needsDraw = true;
            s.drawWhole = true;
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        bool fullScreen = false;
        KeyCodes codes  = s.translator.KeyDown(e.key.keysym, fullScreen);
        if (fullScreen && e.key.repeat == 0) {
            ToggleFullScreen(s);
        }
        QueueKeys(s, codes);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int steps = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            steps = -steps;
        }
        QueueKeys(s, KeyMapWheel(steps));
        break;
    }
    case SDL_TEXTINPUT: QueueKeys(s, s.translator.Text(e.text.text)); break;
    case SDL_RENDER_TARGETS_RESET:
        s.needsDraw = true;
        s.drawWhole = true;
        break;
    case SDL_RENDER_DEVICE_RESET:
        s.canvas.Reset();
        s.needsDraw = true;
        s.drawWhole = true;
        break;
    default: break;
    }
}

// Handles `first` (when given) and every event already waiting, then
// redraws once if the window asked for it.
void Pump(WindowHost::State& s, const SDL_Event* first)
{
    if (first != nullptr) {
        HandleEvent(s, *first);
    }
    SDL_Event e;
    while (Sdl().PollEvent(&e) == 1) {
        HandleEvent(s, e);
    }
    if (s.needsDraw) {
        Draw(s);
    }
}

// The program's last screen on the terminal it was started from, as the
// terminal host leaves it: an exit picture or a banner stays readable after
// the window has gone. Only a terminal in the foreground: a program started
// with `&` must not stop for its output.
void LeaveLastScreen(WindowHost::State& s)
{
#ifdef QUIB_HAVE_HOST_TERMINAL
    if (s.display != nullptr) {
        SnapshotTake(*s.display, s.lastScreen);
        s.haveLastScreen = true;
    }
    if (!s.haveLastScreen || isatty(STDOUT_FILENO) != 1 || tcgetpgrp(STDOUT_FILENO) != getpgrp()) {
        return;
    }
    terminal::KeyTable keys;
    int colours = terminal::kNoTerminfo;
    terminal::TerminfoLoad(keys, colours);
    terminal::LeaveOptions options;
    std::string error;
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        options.termCols = size.ws_col;
    }
    if (!terminal::LeaveOptionsFromEnvironment(colours, options, error)) {
        return;  // the window does not use QUIB_CHARSET; a bad one leaves nothing here
    }
    std::string text = terminal::LeaveRowsText(s.lastScreen, options);
    const char* at   = text.data();
    size_t left      = text.size();
    while (left > 0) {
        ssize_t n = write(STDOUT_FILENO, at, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the terminal has gone: nobody to show it to
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
#else
    (void)s;
#endif
}

}  // namespace

WindowHost::~WindowHost()
{
    CloseAll(*s);
    LeaveLastScreen(*s);
}

void WindowHost::Attach(const Display* display)
{
#ifdef QUIB_HAVE_HOST_TERMINAL
    if (display == nullptr && s->display != nullptr) {
        SnapshotTake(*s->display, s->lastScreen);
        s->haveLastScreen = true;
    }
#endif
    s->display   = display;
    s->haveFrame = false;
}

uint64_t WindowHost::NowUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

void WindowHost::WaitUntil(uint64_t deadlineUs, WaitReason /*reason*/)
{
    // Only a key that arrives now ends the wait early: keys already queued
    // wait for room in the BIOS buffer, and waking for them would spin.
    // Events waiting now are WaitEventTimeout's first; only a picture owed
    // is drawn before it. (Each look at the display connection is a few
    // system calls, and the PC waits twice a frame.)
    uint64_t arrived = s->keysArrived;
    if (s->needsDraw) {
        Draw(*s);
    }
    for (;;) {
        if (s->keysArrived != arrived) {
            return;
        }
        uint64_t now = NowUs();
        s->speaker.Idle(now);
        if (now >= deadlineUs) {
            return;
        }
        uint64_t wake = std::min(deadlineUs, s->speaker.CloseDeadlineUs());
        int timeoutMs = -1;
        if (wake != kNoDeadline) {
            uint64_t ms = wake > now ? (wake - now + 999) / 1000 : 0;
            timeoutMs   = static_cast<int>(std::min<uint64_t>(ms, INT_MAX));
        }
        SDL_Event e;
        if (Sdl().WaitEventTimeout(&e, timeoutMs) == 1) {
            Pump(*s, &e);
        }
    }
}

bool WindowHost::TakeKey(uint16_t& code)
{
    return s->keys.Take(code);
}

void WindowHost::Present()
{
    ++s->stats.presentCalls;
    if (s->display != nullptr) {
        SnapshotTake(*s->display, s->next);
        if (!s->haveFrame || !(s->next == s->last)) {
            s->canvas.Upload(*s->display);
            std::swap(s->last, s->next);
            s->haveFrame = true;
            s->needsDraw = true;
            ++s->stats.uploads;
        }
    }
    Pump(*s, nullptr);
}

void WindowHost::Tone(unsigned hz)
{
    s->speaker.Tone(hz, NowUs());
}

int WindowHost::RunChild(const ChildSpec& child)
{
    bool withTerminal = ChildTerminalAvailable();
    if (child.interactive && !withTerminal) {
        return kChildNoTerminal;
    }
    int status = 0;
    {
        TerminalLoan loan(withTerminal);
        std::error_code error;
        pid_t pid = SpawnChild(child, withTerminal, error);
        if (pid < 0) {
            return -1;
        }
        if (withTerminal) {
            // The child is in the terminal now; the window steps aside for it.
            std::string name  = child.program.substr(child.program.find_last_of('/') + 1);
            std::string title = s->options.title + " - " + name + " runs in the terminal";
            Sdl().SetWindowTitle(s->window, title.c_str());
            Sdl().MinimizeWindow(s->window);
        }
        status = WaitForChild(pid);
        if (withTerminal) {
            Sdl().SetWindowTitle(s->window, s->options.title.c_str());
            Sdl().RestoreWindow(s->window);
            Sdl().RaiseWindow(s->window);
        }
    }
    // Keys typed into the window meanwhile were meant for nobody.
    s->keys.Clear();
    if (s->quitAfterChild) {
        EndAtOnce(*s);
    }
    s->needsDraw = true;
    s->drawWhole = true;
    Pump(*s, nullptr);
    return ChildResult(status);
}

int WindowHost::WaitForChild(int pid)
{
    int status     = 0;
    uint32_t ended = s->childEndedEvent;
    if (ended == static_cast<uint32_t>(-1)) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    // A waiter thread turns the child's end into an event, so the window
    // stays alive (redrawn when uncovered) without polling while it runs.
    // A close request meanwhile ends the program once the child is done.
    s->inChild = true;
    std::atomic<int> result{0};
    std::thread waiter([pid, ended, &result] {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        result.store(st);
        SDL_Event e{};
        e.type = ended;
        Sdl().PushEvent(&e);
    });
    for (;;) {
        SDL_Event e;
        if (Sdl().WaitEvent(&e) != 1) {
            continue;
        }
        if (e.type == ended) {
            break;
        }
        Pump(*s, &e);
    }
    waiter.join();
    s->inChild = false;
    return result.load();
}

const WindowStats& WindowHost::Stats() const
{
    return s->stats;
}

const char* WindowHost::DrawingWay() const
{
    return s->canvas.Way();
}

}  // namespace host::window
