// quibview and quib-app against what disks, the environment and terminals do
// to them: folders that cannot be read or vanish, files that go away before
// they are shown, read-only and full drives, a shell that is not there, no
// console font, a terminal that hangs up, names full of escape sequences.
// Every run ends with the program still answering keys and nothing lost.
#include "program_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using e2e::Sandbox;
namespace fs = std::filesystem;

constexpr const char* kConfig =
    "1\r\nON\r\nON\r\n\r\n\r\nline 1: screen mode.. \r\n      : 1 = 80x25\r\n"
    "      : 2 = 80x50\r\nline 2: autoscroll ON or OFF\r\nline 3: bouncy ON or OFF\r\n";
constexpr const char* kStatusDefaults =
    "f1: help  f2: view mode (80x25)  f3: bouncyON   f4: autoscrollON   esc: exit";
// Guards against a run that hangs; no pass or fail depends on them.
constexpr int kGuardMs = 60000;

std::string RTrim(std::string s)
{
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

std::u32string CodePoints(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        auto c      = static_cast<unsigned char>(utf8[i]);
        int n       = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < utf8.size(); k++) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// Columns 9 to 72 of a list row (20 to 22) of a screen dump, as UTF-8.
std::string ListLine(const std::vector<std::string>& screen, int row)
{
    if (screen.size() < static_cast<size_t>(row)) {
        return "<no row>";
    }
    std::u32string cps = CodePoints(screen[static_cast<size_t>(row - 1)]);
    std::string out;
    for (size_t c = 8; c < 72 && c < cps.size(); c++) {
        char32_t cp = cps[c];
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return RTrim(out);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(text.substr(start, nl - start));
    }
    return lines;
}

std::string StatusLine(const std::vector<std::string>& screen)
{
    return screen.size() < 25 ? "<no row 25>" : RTrim(screen[24]);
}

bool ScreenIsBlank(const std::vector<std::string>& screen)
{
    for (const std::string& line : screen) {
        if (!RTrim(line).empty()) {
            return false;
        }
    }
    return !screen.empty();
}

std::string Sauce(const std::string& title)
{
    std::string record(128, '\0');
    record.replace(0, 7, "SAUCE00");
    record.replace(7, title.size(), title);
    return record;
}

// Reads a dump the program writes into a named pipe, to its end. The
// program waits in the open until the test reads. False when no dump came
// within the guard.
bool ReadPipe(const fs::path& fifo, std::string& text)
{
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    bool ok = false;
    pollfd p{fd, POLLIN, 0};
    // Linux reports no hang-up on a pipe no writer has opened yet, so the
    // first poll waits for the program; the hang-up after its close ends it.
    while (poll(&p, 1, kGuardMs) > 0) {
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            ok = true;
            break;
        } else if (errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    close(fd);
    return ok;
}

// A meeting point in a run: the script stops at two dumps into named pipes;
// the first shows the screen the program reached, and the program then
// waits at the second while the test changes the disk under it.
class Meeting {
  public:
    explicit Meeting(const Sandbox& box)
        : shown_(box.Root() / "shown.fifo"), go_(box.Root() / "go.fifo")
    {
        mkfifo(shown_.c_str(), 0600);
        mkfifo(go_.c_str(), 0600);
    }
    std::string Script() const
    {
        return "screen " + shown_.string() + "\nscreen " + go_.string() + "\n";
    }
    // The screen at the meeting point, once the program is there.
    std::vector<std::string> Reached()
    {
        std::string screen;
        EXPECT_TRUE(ReadPipe(shown_, screen)) << "the program never reached the meeting point";
        return Lines(screen);
    }
    void Release()
    {
        std::string ignored;
        EXPECT_TRUE(ReadPipe(go_, ignored));
    }

  private:
    fs::path shown_;
    fs::path go_;
};

std::future<e2e::Run> StartAsync(const Sandbox& box, const std::string& script,
                                 const std::string& startFolder = "")
{
    return std::async(std::launch::async, [&box, script, startFolder] {
        return box.Start("quibview", script, startFolder);
    });
}

TEST(QuibviewFault, AFolderThatCannotBeReadListsTheStartFolderInstead)
{
    REQUIRE_PERMISSIONS();
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/locked/secret.ans", "kept");
    box.WriteFile("c/open/pic.ans", "x");
    fs::permissions(box.DriveC() / "locked", fs::perms::none);
    // LOCKED OPEN QUIBVIEW.CFG: Enter on LOCKED, then Down and Enter on OPEN.
    e2e::Run run = box.Start("quibview", "idle\nkey Enter\nidle\nscreen @/locked.txt\n"
                                         "state @/locked.json\nkey Down\nkey Enter\nidle\n"
                                         "screen @/open.txt\nkey Esc\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    auto locked = box.ScreenLines("locked.txt");
    EXPECT_EQ(ListLine(locked, 20), "LOCKED            dir");
    EXPECT_EQ(e2e::StateField(box.ReadFile("locked.json"), "cwd"), R"(C:\\)");
    auto open = box.ScreenLines("open.txt");
    EXPECT_EQ(ListLine(open, 20), "..                dir");
    EXPECT_EQ(ListLine(open, 21), "PIC.ANS");
    fs::permissions(box.DriveC() / "locked", fs::perms::owner_all);
    EXPECT_EQ(box.ReadFile("c/locked/secret.ans"), "kept");
    EXPECT_EQ(box.ReadFile("c/quibview.cfg"), kConfig);
}

TEST(QuibviewFault, FoldersThatVanishUnderTheListLeaveTheBrowserWorking)
{
    struct Case {
        const char* name;
        const char* before;  // keys up to the meeting, where "art" is removed
        const char* after;   // then these
        const char* cwd;
        const char* firstLine;
    } cases[] = {
  // ART QUIBVIEW.CFG; ART goes, then Enter on it.
        {     "entered after it went",                  "",               "key Enter\n", R"(C:\\)","QUIBVIEW.CFG"                                                                                                   },
 // Inside C:\ART (".." PIC.ANS); ART goes, then Enter on "..".
        {      "left by its two dots", "key Enter\nidle\n",               "key Enter\n", R"(C:\\)", "QUIBVIEW.CFG"},
 // Inside C:\ART; ART goes, then a new mask lists it again.
        {"listed again after it went", "key Enter\nidle\n", "key F7\nidle\nkey Enter\n", R"(C:\\)",
         "QUIBVIEW.CFG"                                                                                           },
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kConfig);
        box.WriteFile("c/art/pic.ans", "x");
        Meeting meeting(box);
        auto run = StartAsync(box, std::string("idle\n") + c.before + meeting.Script() + c.after +
                                       "idle\nscreen @/after.txt\nstate @/after.json\n"
                                       "key End\nidle\nscreen @/end.txt\nkey Esc\nidle\n");
        meeting.Reached();
        fs::remove_all(box.DriveC() / "art");
        meeting.Release();
        e2e::Run r = run.get();
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.stderrText;
        auto after = box.ScreenLines("after.txt");
        EXPECT_EQ(ListLine(after, 20), c.firstLine) << c.name;
        EXPECT_EQ(e2e::StateField(box.ReadFile("after.json"), "cwd"), c.cwd) << c.name;
        // The list still moves: End shows the last drive at the bottom.
        EXPECT_EQ(ListLine(box.ScreenLines("end.txt"), 22), "C:                drive") << c.name;
        EXPECT_EQ(box.ReadFile("c/quibview.cfg"), kConfig) << c.name;
    }
}

TEST(QuibviewFault, AFileThatVanishesBeforeViewingShowsBlankAndTheBrowserComesBack)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/a.ans", "gone soon");
    box.WriteFile("c/b.ans", "still here");
    Meeting meeting(box);
    // A.ANS B.ANS QUIBVIEW.CFG.
    auto run = StartAsync(box, "idle\n" + meeting.Script() +
                                   "key Enter\nidle\nscreen @/view.txt\nkey Esc\nidle\n"
                                   "screen @/back.txt\nkey Down\nkey Enter\nidle\n"
                                   "screen @/b.txt\nkey Esc\nidle\nkey Esc\nidle\n");
    EXPECT_EQ(ListLine(meeting.Reached(), 20), "A.ANS");
    fs::remove(box.DriveC() / "a.ans");
    meeting.Release();
    e2e::Run r = run.get();
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(ScreenIsBlank(box.ScreenLines("view.txt")));
    EXPECT_EQ(StatusLine(box.ScreenLines("back.txt")), kStatusDefaults);
    EXPECT_EQ(RTrim(box.ScreenLines("b.txt")[0]), "still here");
    EXPECT_EQ(box.ReadFile("c/b.ans"), "still here");
}

TEST(QuibviewFault, AFileThatTurnsUnreadableBeforeViewingShowsBlankAndStaysWhole)
{
    REQUIRE_PERMISSIONS();
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/a.ans", "private");
    Meeting meeting(box);
    auto run = StartAsync(box, "idle\n" + meeting.Script() +
                                   "key Enter\nidle\nscreen @/view.txt\nkey Esc\nidle\n"
                                   "screen @/back.txt\nkey Esc\nidle\n");
    EXPECT_EQ(ListLine(meeting.Reached(), 20), "A.ANS");
    fs::permissions(box.DriveC() / "a.ans", fs::perms::none);
    meeting.Release();
    e2e::Run r = run.get();
    ASSERT_EQ(r.status, 0) << r.stderrText;
    EXPECT_TRUE(ScreenIsBlank(box.ScreenLines("view.txt")));
    EXPECT_EQ(StatusLine(box.ScreenLines("back.txt")), kStatusDefaults);
    fs::permissions(box.DriveC() / "a.ans", fs::perms::owner_read);
    EXPECT_EQ(box.ReadFile("c/a.ans"), "private");
}

TEST(QuibviewFault, ARootThatCannotBeWrittenRunsOnTheDefaultsAndLeavesNothing)
{
    REQUIRE_PERMISSIONS();
    Sandbox box;
    box.WriteFile("c/a.ans", "x");
    fs::permissions(box.DriveC(), fs::perms::owner_read | fs::perms::owner_exec);
    e2e::Run run = box.Start("quibview", "idle\nscreen @/start.txt\nkey F3\nidle\n"
                                         "screen @/toggled.txt\nkey Enter\nidle\nkey Esc\nidle\n"
                                         "screen @/back.txt\nkey Esc\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(StatusLine(box.ScreenLines("start.txt")), kStatusDefaults);
    EXPECT_EQ(StatusLine(box.ScreenLines("toggled.txt")),
              "f1: help  f2: view mode (80x25)  f3: bouncyOFF  f4: autoscrollON   esc: exit");
    EXPECT_EQ(RTrim(box.ScreenLines("back.txt")[24]).substr(0, 9), "f1: help ");
    fs::permissions(box.DriveC(), fs::perms::owner_all);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(box.DriveC())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"a.ans"});
}

TEST(QuibviewFault, AReadOnlyConfigurationStaysAsItIsAndLeavesNoTemporaryFile)
{
    // No write permission bit: read-only for DOS, whoever runs the program.
    Sandbox box;
    const std::string config = "2\r\nOFF\r\nOFF\r\n";
    box.WriteFile("c/quibview.cfg", config);
    fs::permissions(box.DriveC() / "quibview.cfg", fs::perms::owner_read);
    e2e::Run run = box.Start("quibview", "idle\nkey F3\nkey F4\nkey F2\nidle\n"
                                         "screen @/toggled.txt\nkey Esc\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(StatusLine(box.ScreenLines("toggled.txt")),
              "f1: help  f2: view mode (80x25)  f3: bouncyON   f4: autoscrollON   esc: exit");
    EXPECT_EQ(box.ReadFile("c/quibview.cfg"), config);
    EXPECT_FALSE(box.Exists("c/quibview.$$$"));
}

TEST(QuibviewFault, TheQuestionnaireOnAFullDiskKeepsTheEarlierAnswersAndTheBrowserGoesOn)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/IW_quib.app", "the first application\r\n");
    // Room for the configuration, not for the answers. Files the program
    // writes are limited, so dumps go to standard output.
    box.SetFileSizeLimit(400);
    std::string script = "idle\nkey F6\nidle\ntype Ice Weasel\nkey Enter\ntype iw\nkey Enter\n";
    for (int n = 2; n < 17; n++) {
        script += "type an answer that fills the line\nkey Enter\n";
    }
    script += "idle\nscreen /dev/stdout\nkey Enter\nidle\nkey F3\nidle\nscreen /dev/stdout\n"
              "key Esc\nidle\n";
    e2e::Run run = box.Start("quibview", script);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<std::string> screens = Lines(run.stdoutText);
    ASSERT_EQ(screens.size(), 50u) << run.stdoutText;
    EXPECT_NE(run.stdoutText.substr(0, run.stdoutText.size() / 2).find("disk full"),
              std::string::npos)
        << run.stdoutText;
    EXPECT_EQ(RTrim(screens[49]),
              "f1: help  f2: view mode (80x25)  f3: bouncyOFF  f4: autoscrollON   esc: exit");
    EXPECT_EQ(box.ReadFile("c/IW_quib.app"), "the first application\r\n");
    EXPECT_FALSE(box.Exists("c/QUIBAPP.$$$"));
    EXPECT_EQ(box.ReadFile("c/quibview.cfg").substr(0, 12), "1\r\nON\r\nOFF\r\n");
}

TEST(QuibviewFault, AShellThatIsNotThereBlanksTheScreenAndTheBrowserComesBack)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/a.ans", "x");
    e2e::Run run = box.Start("quibview",
                             "idle\nkey F5\nidle\nscreen @/back.txt\nkey End\nidle\n"
                             "screen @/moved.txt\nkey Esc\nidle\n",
                             "", "", {"COMSPEC=/nonexistent/command.com"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    auto back = box.ScreenLines("back.txt");
    EXPECT_EQ(StatusLine(back), kStatusDefaults);
    EXPECT_EQ(ListLine(back, 20), "A.ANS");
    EXPECT_EQ(ListLine(box.ScreenLines("moved.txt"), 22), "C:                drive");
}

// When no shell can run for a reason the user can mend, the notice's third
// row says why for 1.5 s before the browser is drawn again; a missing
// COMSPEC still fails without a word.
TEST(QuibviewFault, F5SaysWhyNoShellRan)
{
    struct Case {
        const char* name;
        const char* child;    // the headless host's `child` command
        std::string comspec;  // COMSPEC's value
        const char* reason;   // row 20 from column 9; "" for none
    };
    // bash gets a start-up file, which must be gone whatever happened.
    const std::string shell = access("/bin/bash", X_OK) == 0 ? "/bin/bash" : "/bin/sh";
    const Case cases[]      = {
             {  "no terminal", "no-terminal",                      shell,        "no terminal to run a shell in"},
             {  "no children", "unsupported",                      shell,        "no shell can be run from here"},
             {  "not started", "not-started",                      shell, "the shell in COMSPEC could not start"},
             {   "no program",         "run", "/nonexistent/command.com",      "COMSPEC names no program to run"},
             {"COMSPEC empty",         "run",                         "",                                     ""},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kConfig);
        box.WriteFile("c/a.ans", "x");
        // F5 at the end of the idle: the notice until 1.5 s, the reason
        // until 3 s.
        std::string script = std::string("child ") + c.child +
                             "\nidle\nkey F5\nwait 1000\nscreen @/notice.txt\nwait 1000\n"
                             "screen @/reason.txt\nidle\nscreen @/back.txt\nkey Esc\nidle\n";
        fs::create_directories(box.Root() / "run");
        e2e::Run run =
            box.Start("quibview", script, "", "",
                      {"COMSPEC=" + c.comspec, "XDG_RUNTIME_DIR=" + (box.Root() / "run").string()});
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.stderrText;
        auto notice = box.ScreenLines("notice.txt");
        auto reason = box.ScreenLines("reason.txt");
        ASSERT_EQ(reason.size(), 25u) << c.name;
        EXPECT_NE(notice[17].find("Loading up COMMAND.COM..."), std::string::npos) << c.name;
        if (*c.reason == 0) {
            // No pause: the browser is back at once.
            EXPECT_EQ(ListLine(reason, 20), "A.ANS") << c.name;
        } else {
            EXPECT_EQ(RTrim(reason[19]), std::string(8, ' ') + c.reason) << c.name;
            for (int row = 0; row < 25; row++) {
                if (row != 19) {
                    EXPECT_EQ(RTrim(reason[row]), "") << c.name << ", row " << row + 1;
                }
            }
        }
        auto back = box.ScreenLines("back.txt");
        EXPECT_EQ(StatusLine(back), kStatusDefaults) << c.name;
        EXPECT_EQ(ListLine(back, 20), "A.ANS") << c.name;
        EXPECT_EQ(run.stderrText, "") << c.name;
        EXPECT_TRUE(fs::is_empty(box.Root() / "run")) << c.name << ": a start-up file is left";
    }
}

TEST(QuibviewFault, NoConsoleFontFailsThePictureDumpInOneLineAndKeepsTheOldPicture)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("old.png", "an older picture");
    fs::create_directories(box.Root() / "nofonts");
    std::string fonts = "QUIB_FONT_DIR=" + (box.Root() / "nofonts").string();
    e2e::Run run = box.Start("quibview", "idle\npng @/old.png\nkey Esc\nidle\n", "", "", {fonts});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("font"), std::string::npos) << run.stderrText;
    EXPECT_EQ(box.ReadFile("old.png"), "an older picture");
    // Screen dumps need no font: the program itself was fine.
    e2e::Run text = box.Start("quibview", "idle\nscreen @/s.txt\nkey Esc\nidle\n", "", "", {fonts});
    EXPECT_EQ(text.status, 0) << text.stderrText;
    EXPECT_EQ(StatusLine(box.ScreenLines("s.txt")), kStatusDefaults);
}

TEST(QuibviewFault, NoConsoleFontStopsTheWindowInOneLine)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    fs::create_directories(box.Root() / "nofonts");
    e2e::Run run =
        box.Start("quibview", "", "", "",
                  {"QUIB_DISPLAY=window", "QUIB_FONT_DIR=" + (box.Root() / "nofonts").string()});
    if (run.stderrText.find("font") == std::string::npos &&
        run.stderrText.find("window") != std::string::npos) {
        GTEST_SKIP() << "no window host here: " << run.stderrText;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_NE(run.stderrText.find("font"), std::string::npos) << run.stderrText;
}

// quibview in the terminal host on a pseudo-terminal of 80x25.
class TerminalRun {
  public:
    // `env`: NAME=value settings for the program, beside the test's own.
    TerminalRun(const Sandbox& box, bool ignoreHangUp, const std::vector<std::string>& env = {})
    {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_        = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(box.DriveC().c_str()) != 0) {
                _exit(127);
            }
            if (ignoreHangUp) {
                signal(SIGHUP, SIG_IGN);  // as nohup starts it
            }
            setenv("TERM", "xterm-256color", 1);
            setenv("QUIB_DISPLAY", "terminal", 1);
            setenv("QUIB_DRIVES", ("C=" + box.DriveC().string()).c_str(), 1);
            unsetenv("QUIB_SCRIPT");
            for (const std::string& e : env) {
                size_t eq = e.find('=');
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            std::string path = e2e::ProgramPath("quibview").string();
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TerminalRun()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        CloseTerminal();
    }
    TerminalRun(const TerminalRun&)            = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Reads the program's output until it holds `text` at or after `from`;
    // false when the program ended or the guard passed first.
    bool ReadUntil(std::string_view text, size_t from = 0)
    {
        while (output.find(text, from) == std::string::npos) {
            if (!ReadSome()) {
                return false;
            }
        }
        return true;
    }
    // Reads to the end of the output and waits for the program; its wait
    // status, or -1 when it did not end within the guard.
    int WaitEnd()
    {
        while (master_ >= 0 && ReadSome()) {
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        int status    = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return -1;
            }
            usleep(10000);
        }
        ended_ = true;
        return status;
    }
    void Signal(int sig)
    {
        kill(pid_, sig);
    }
    // Types `keys` on the terminal.
    bool Type(std::string_view keys) const
    {
        return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }
    // The terminal goes away: its window closes.
    void CloseTerminal()
    {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }
    // The terminal's settings as the program left them.
    bool Settings(termios& t) const
    {
        return tcgetattr(master_, &t) == 0;
    }

    std::string output;

  private:
    bool ReadSome()
    {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, kGuardMs) <= 0) {
            return false;
        }
        char buffer[65536];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;  // EIO: every holder of the other side has gone
        }
        output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_  = -1;
    int master_ = -1;
    bool ended_ = false;
};

bool EndedByHangUp(int status)
{
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGHUP);
}

TEST(QuibviewFault, HangUpGivesTheTerminalBackAndEnds)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    TerminalRun term(box, false);
    ASSERT_TRUE(term.ReadUntil("QUIBVIEW.CFG")) << term.output;
    size_t shown = term.output.size();
    term.Signal(SIGHUP);
    // The terminal stays: the program's last writes put it back as it was.
    ASSERT_TRUE(term.ReadUntil("\x1b[?1049l", shown)) << "no return to the normal screen";
    int status = term.WaitEnd();
    EXPECT_TRUE(EndedByHangUp(status)) << status;
    EXPECT_NE(term.output.find("\x1b[?25h", shown), std::string::npos) << "cursor left hidden";
    termios after{};
    ASSERT_TRUE(term.Settings(after));
    EXPECT_NE(after.c_lflag & ICANON, 0u) << "left in raw mode";
    EXPECT_NE(after.c_lflag & ECHO, 0u) << "left without echo";
}

TEST(QuibviewFault, ATerminalThatDisappearsEndsTheProgram)
{
    for (bool ignoreHangUp : {false, true}) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kConfig);
        TerminalRun term(box, ignoreHangUp);
        ASSERT_TRUE(term.ReadUntil("QUIBVIEW.CFG")) << term.output;
        term.CloseTerminal();
        int status = term.WaitEnd();
        EXPECT_NE(status, -1) << "still running without a terminal, SIGHUP ignored: "
                              << ignoreHangUp;
        EXPECT_TRUE(EndedByHangUp(status)) << status << ", SIGHUP ignored: " << ignoreHangUp;
        EXPECT_EQ(box.ReadFile("c/quibview.cfg"), kConfig);
    }
}

// A name and a SAUCE title that would retitle the terminal, colour it and
// ring it if they reached it raw.
const std::string kEvilName  = "evil\x1b]0;pwned\x07\x1b[31mRED.ans";
const std::string kEvilTitle = "\x1b]2;owned\x07\x1b[41mBLINK";

TEST(QuibviewFault, EscapeSequencesInANameAreShownAsGlyphsThroughItsShortName)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/" + kEvilName, "hello" + std::string(200, ' ') + Sauce(kEvilTitle));
    e2e::Run run = box.Start("quibview", "idle\nscreen @/list.txt\nkey Enter\nidle\n"
                                         "screen @/view.txt\nkey Esc\nidle\nscreen @/back.txt\n"
                                         "key Esc\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // ESC is the left arrow of code page 437, BEL the bullet.
    EXPECT_EQ(ListLine(box.ScreenLines("list.txt"), 20),
              "EVIL__~1.ANS      \u2190]2;owned\u2022\u2190[41mBLINK");
    EXPECT_EQ(RTrim(box.ScreenLines("view.txt")[0]), "hello");
    EXPECT_EQ(StatusLine(box.ScreenLines("back.txt")), kStatusDefaults);
    EXPECT_TRUE(box.Exists("c/" + kEvilName));
}

TEST(QuibviewFault, EscapeSequencesInANameNeverReachTheTerminalRaw)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/" + kEvilName, "hello" + std::string(200, ' ') + Sauce(kEvilTitle));
    TerminalRun term(box, false);
    ASSERT_TRUE(term.ReadUntil("EVIL__~1.ANS")) << term.output;
    ASSERT_TRUE(term.ReadUntil("BLINK")) << term.output;
    term.Signal(SIGTERM);
    term.WaitEnd();
    for (const char* raw : {"\x1b]0;pwned", "\x1b[31mRED", "\x1b]2;owned", "\x1b[41mBLINK"}) {
        EXPECT_EQ(term.output.find(raw), std::string::npos) << "sent raw: " << raw + 1;
    }
    EXPECT_NE(term.output.find("\u2190]2;owned\u2022\u2190[41mBLINK"), std::string::npos);
}

// F5 with the real bash and dash on a terminal: our prompt over the one the
// user's start-up file sets, their file read all the same, EXIT or exit
// back to the browser, and our start-up file (0600, in XDG_RUNTIME_DIR)
// gone afterwards.
TEST(QuibviewFault, F5ShellsTakeOurPromptAndLeaveOnExitInEitherCase)
{
    struct Case {
        const char* shell;
        const char* leave;
    };
    const Case cases[] = {
        {"bash", "EXIT"},
        {"bash", "exit"},
        {"dash", "EXIT"},
        {"dash", "exit"},
    };
    for (const Case& c : cases) {
        std::string program;
        for (const char* folder : {"/bin/", "/usr/bin/"}) {
            if (program.empty() && access((std::string(folder) + c.shell).c_str(), X_OK) == 0) {
                program = std::string(folder) + c.shell;
            }
        }
        if (program.empty()) {
            std::printf("no %s here: skipped\n", c.shell);
            continue;
        }
        std::string name = std::string(c.shell) + " " + c.leave;
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kConfig);
        box.WriteFile("home/.bashrc", "PS1='user> '\nMINE=read\n");
        box.WriteFile("home/.shrc", "PS1='user> '\nMINE=read\n");
        fs::path run = box.Root() / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        TerminalRun term(box, false,
                         {"COMSPEC=" + program, "HOME=" + (box.Root() / "home").string(),
                          "ENV=" + (box.Root() / "home" / ".shrc").string(),
                          "XDG_RUNTIME_DIR=" + run.string()});
        ASSERT_TRUE(term.ReadUntil("QUIBVIEW.CFG")) << name << "\n" << term.output;
        size_t before = term.output.size();
        ASSERT_TRUE(term.Type("\x1b[15~"));
        auto tail = [&term](size_t from) {
            size_t at =
                std::max(from, term.output.size() - std::min<size_t>(term.output.size(), 1500));
            return term.output.substr(at);
        };
        ASSERT_TRUE(term.ReadUntil("quibview v1.0 shell", before)) << name << "\n" << tail(before);
        ASSERT_TRUE(term.ReadUntil(box.DriveC().string() + "> ", before)) << name << "\n"
                                                                          << tail(before);
        std::vector<fs::path> files;
        for (const auto& f : fs::directory_iterator(run)) {
            files.push_back(f.path());
        }
        ASSERT_EQ(files.size(), 1u) << name;
        EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
        size_t shell = term.output.size();
        ASSERT_TRUE(term.Type("echo \"[$MINE]\"\r"));
        EXPECT_TRUE(term.ReadUntil("[read]\r\n", shell)) << name << "\n"
                                                         << term.output.substr(shell);
        ASSERT_TRUE(term.Type(std::string(c.leave) + "\r"));
        EXPECT_TRUE(term.ReadUntil("QUIBVIEW.CFG", shell)) << name << "\n"
                                                           << term.output.substr(shell);
        EXPECT_EQ(term.output.find("user> ", before), std::string::npos) << name;
        EXPECT_TRUE(fs::is_empty(run)) << name << ": the start-up file is left";
        ASSERT_TRUE(term.Type("\x1b"));
        int status = term.WaitEnd();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << status;
    }
}

}  // namespace
