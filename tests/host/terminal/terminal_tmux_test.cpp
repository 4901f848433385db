// The terminal host in a real terminal: the probe program (launcher, PC and
// terminal host) runs in a tmux pane of its own server; keys go in with
// send-keys, the screen comes out with capture-pane, and the pane's shell
// records the terminal settings before and after.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kProbe = std::string(QUIB_BINARY_DIR) + "/tests/terminal_probe";

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) {
            out.append(buffer, n);
        }
        pclose(p);
    }
    return out;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One tmux server with one pane, and a folder for what the pane's shell writes.
class Pane {
  public:
    Pane()
    {
        static int counter = 0;
        socketName = "quibterm-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        folder     = fs::temp_directory_path() / socketName;
        fs::create_directories(folder);
    }
    ~Pane()
    {
        Tmux("kill-server");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path File(const std::string& name) const
    {
        return folder / name;
    }

    // Starts `shell` (a sh script) in a cols x rows pane.
    bool Start(int cols, int rows, const std::string& shell)
    {
        std::ofstream(File("run.sh")) << shell;
        std::string out = Tmux("new-session -d -x " + std::to_string(cols) + " -y " +
                               std::to_string(rows) + " " + Quote("sh " + File("run.sh").string()));
        return out.empty();
    }

    // The probe between two `stty -g`, its status into rc.
    bool StartProbe(int cols = 80, int rows = 25, const std::string& env = "")
    {
        std::string d = folder.string();
        // The trap keeps the shell alive when Ctrl-C ends the probe.
        return Start(cols, rows,
                     "trap : INT\n"
                     "stty -g > " +
                         d +
                         "/before\n"
                         "echo before-content\n"
                         "env LANG=C.UTF-8 QUIB_DISPLAY=terminal QUIB_PROBE_PID=" +
                         d + "/pid " + env + " " + kProbe +
                         "\n"
                         "echo $? > " +
                         d + "/rc.tmp; mv " + d + "/rc.tmp " + d +
                         "/rc\n"
                         "stty -g > " +
                         d +
                         "/after\n"
                         "exec sleep 600\n");
    }

    std::string Tmux(const std::string& args) const
    {
        return Shell("tmux -L " + socketName + " -f /dev/null " + args);
    }
    void Keys(const std::string& keys) const
    {
        Tmux("send-keys " + keys);
    }
    std::string Screen() const
    {
        return Tmux("capture-pane -p");
    }
    std::string Show(const std::string& format) const
    {
        std::string s = Tmux("display -p " + Quote(format));
        while (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        return s;
    }

    // Polls until `done` holds; generous, since a loaded machine is slow.
    static bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 600; ++i) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    bool WaitForText(const std::string& text) const
    {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; });
    }
    // The probe's exit status, once it has ended.
    std::string Status() const
    {
        if (!WaitFor([&] { return fs::exists(File("rc")); })) {
            return "still running";
        }
        std::string rc = ReadFile(File("rc"));
        return rc.substr(0, rc.find('\n'));
    }
    bool SettingsAsFound() const
    {
        // The shell creates the file before stty has written its line.
        WaitFor([&] {
            std::string after = ReadFile(File("after"));
            return !after.empty() && after.back() == '\n';
        });
        std::string before = ReadFile(File("before"));
        return !before.empty() && before == ReadFile(File("after"));
    }

  private:
    std::string socketName;
    fs::path folder;
};

class TerminalTmux : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (Shell("command -v tmux").empty()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        if (!fs::exists(kProbe)) {
            GTEST_SKIP() << "the probe program is not built";
        }
    }
};

TEST_F(TerminalTmux, ScreenAppearsKeysArriveEscEndsWithTheTerminalAsFound)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe());
    ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("\u2554\u2550\u2550\u2557 \u2591\u2592\u2593\u2588 caf\u00e9"),
              std::string::npos)
        << pane.Screen();
    EXPECT_EQ(pane.Show("#{alternate_on}"), "1");
    struct Key {
        const char* name;
        const char* code;
    };
    const Key keys[] = {
        {    "F1", "3B00"},
        {   "F10", "4400"},
        {    "Up", "4800"},
        { "PPage", "4900"},
        {  "Home", "4700"},
        {    "DC", "5300"},
        {     "a", "1E61"},
        {   "M-c", "2E00"},
        { "Enter", "1C0D"},
        {"BSpace", "0E08"},
        {   "Tab", "0F09"},
        {    "F5", "3F00"},
        {"C-Left", "7300"},
    };
    for (const Key& k : keys) {
        pane.Keys(k.name);
        EXPECT_TRUE(pane.WaitForText(std::string("last ") + k.code)) << k.name << "\n"
                                                                     << pane.Screen();
    }
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
    EXPECT_TRUE(pane.SettingsAsFound());
    EXPECT_EQ(pane.Show("#{alternate_on}"), "0");
    // The earlier content is back and the rows the probe left above its
    // cursor stand below it, where the next prompt follows.
    std::string screen = pane.Screen();
    EXPECT_EQ(screen.rfind("before-content\nprobe exit row one\nprobe exit row two\n", 0), 0u)
        << screen;
    EXPECT_EQ(pane.Show("#{cursor_y} #{cursor_flag}"), "3 1");
}

TEST_F(TerminalTmux, SignalsAndCrashesGiveTheTerminalBack)
{
    struct Case {
        const char* name;
        int signal;          // sent with kill, or 0
        const char* key;     // a probe key that crashes it, or null
        const char* status;  // the shell's $? (null: any failure)
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, nullptr,   "143"},
        { "SIGHUP",  SIGHUP, nullptr,   "129"},
        {  "abort",       0,     "k",   "134"},
        {"SIGSEGV",       0,     "v", nullptr}, // a sanitizer build reports it and exits 1
    };
    for (const Case& c : cases) {
        Pane pane;
        ASSERT_TRUE(pane.StartProbe()) << c.name;
        ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << c.name;
        ASSERT_TRUE(Pane::WaitFor([&] { return !ReadFile(pane.File("pid")).empty(); }));
        if (c.signal != 0) {
            int pid = std::stoi(ReadFile(pane.File("pid")));
            ASSERT_EQ(kill(pid, c.signal), 0) << std::strerror(errno);
        } else {
            pane.Keys(c.key);
        }
        std::string status = pane.Status();
        if (c.status != nullptr) {
            EXPECT_EQ(status, c.status) << c.name;
        } else {
            EXPECT_NE(status, "0") << c.name;
            EXPECT_NE(status, "still running") << c.name;
        }
        EXPECT_TRUE(pane.SettingsAsFound()) << c.name;
        EXPECT_EQ(pane.Show("#{alternate_on} #{cursor_flag}"), "0 1") << c.name;
        if (c.status != nullptr) {  // a sanitizer's report would fill the screen
            EXPECT_EQ(pane.Screen().rfind("before-content\n", 0), 0u) << c.name << "\n"
                                                                      << pane.Screen();
        }
    }
}

TEST_F(TerminalTmux, AHungUpTerminalEndsTheProgramAlsoWithSighupIgnored)
{
    Pane pane;
    ASSERT_TRUE(
        pane.Start(80, 25,
                   "trap '' HUP\nexec env LANG=C.UTF-8 QUIB_DISPLAY=terminal QUIB_PROBE_PID=" +
                       pane.File("pid").string() + " " + kProbe + "\n"));
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    ASSERT_TRUE(Pane::WaitFor([&] { return !ReadFile(pane.File("pid")).empty(); }));
    int pid = std::stoi(ReadFile(pane.File("pid")));
    pane.Tmux("kill-server");
    EXPECT_TRUE(Pane::WaitFor([&] { return kill(pid, 0) != 0 && errno == ESRCH; }))
        << "the probe runs on without its terminal";
}

TEST_F(TerminalTmux, CtrlCEndsAtOnce)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe());
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    pane.Keys("C-c");
    EXPECT_EQ(pane.Status(), "130");
    EXPECT_TRUE(pane.SettingsAsFound());
    EXPECT_EQ(pane.Show("#{alternate_on}"), "0");
}

TEST_F(TerminalTmux, TinyPaneShowsTheNoticeAndRecoversOnResize)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe(40, 10));
    ASSERT_TRUE(pane.WaitForText("Please make it at least 80x25.")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("The terminal is 40x10."), std::string::npos);
    pane.Keys("a");  // the program runs on underneath
    pane.Tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << pane.Screen();
    EXPECT_TRUE(pane.WaitForText("last 1E61")) << pane.Screen();
    pane.Tmux("resize-window -x 79 -y 25");
    EXPECT_TRUE(pane.WaitForText("The terminal is 79x25."));
    pane.Tmux("resize-window -x 80 -y 25");
    EXPECT_TRUE(pane.WaitForText("quib terminal probe"));
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
    EXPECT_TRUE(pane.SettingsAsFound());
    EXPECT_EQ(pane.Screen().rfind("before-content\nprobe exit row one\n", 0), 0u) << pane.Screen();
}

TEST_F(TerminalTmux, WholeRowStepsOfTheDisplayStartScroll)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe());
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    pane.Keys("s");
    pane.Keys("s");
    // Two rows down: the first line is the probe's third row.
    EXPECT_TRUE(Pane::WaitFor([&] { return pane.Screen().rfind("  BLINK\n", 0) == 0; }))
        << pane.Screen();
    EXPECT_NE(pane.Screen().find("scroll row 26"), std::string::npos);
    pane.Keys("S");
    EXPECT_TRUE(Pane::WaitFor([&] { return pane.Screen().rfind("  \u2554", 0) == 0; }))
        << pane.Screen();
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
}

TEST_F(TerminalTmux, AToneRingsTheBell)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe());
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    EXPECT_EQ(pane.Show("#{window_bell_flag}"), "0");
    pane.Keys("b");
    EXPECT_TRUE(Pane::WaitFor([&] { return pane.Show("#{window_bell_flag}") == "1"; }));
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
}

TEST_F(TerminalTmux, FiftyRowsShowAsManyAsFit)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe(80, 30));
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    EXPECT_EQ(pane.Screen().find("scroll row 25"), std::string::npos);
    pane.Keys("m");
    EXPECT_TRUE(pane.WaitForText("scroll row 29")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("scroll row 30"), std::string::npos);
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
}

TEST_F(TerminalTmux, AChildGetsTheTerminalAsFoundAndGivesItBack)
{
    Pane pane;
    std::string child = "stty -g > " + pane.File("child").string() + "; echo child-output";
    ASSERT_TRUE(pane.StartProbe(80, 25, "QUIB_PROBE_CHILD=" + Quote(child)));
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    pane.Keys("x");
    ASSERT_TRUE(pane.WaitForText("child 0")) << pane.Screen();
    EXPECT_EQ(ReadFile(pane.File("child")), ReadFile(pane.File("before")));
    EXPECT_EQ(pane.Show("#{alternate_on}"), "1");
    pane.Keys("a");  // raw keys again
    EXPECT_TRUE(pane.WaitForText("last 1E61"));
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
    EXPECT_TRUE(pane.SettingsAsFound());
    // What the child wrote stays in the normal screen, above the exit rows.
    std::string screen = pane.Screen();
    EXPECT_EQ(screen.rfind("before-content\nchild-output\nprobe exit row one\n", 0), 0u) << screen;
}

TEST_F(TerminalTmux, StopAndContinueGiveBackAndRetake)
{
    Pane pane;
    std::string d = pane.File("").string();
    // An interactive shell with job control, so that Ctrl-Z stops the probe.
    ASSERT_TRUE(pane.Start(80, 25, "exec env PS1='ready> ' bash --norc --noprofile -i\n"));
    ASSERT_TRUE(pane.WaitForText("ready>"));
    pane.Keys(Quote("stty -g > " + d + "before; env LANG=C.UTF-8 QUIB_DISPLAY=terminal " + kProbe +
                    "; stty -g > " + d + "after; touch " + d + "rc") +
              " Enter");
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    pane.Keys("C-z");
    ASSERT_TRUE(pane.WaitForText("Stopped")) << pane.Screen();
    EXPECT_EQ(pane.Show("#{alternate_on}"), "0");
    pane.Keys(Quote("stty -g > " + d + "stopped") + " Enter");
    ASSERT_TRUE(Pane::WaitFor([&] { return !ReadFile(pane.File("stopped")).empty(); }));
    EXPECT_EQ(ReadFile(pane.File("stopped")), ReadFile(pane.File("before")));
    pane.Keys("fg Enter");
    ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << pane.Screen();
    EXPECT_EQ(pane.Show("#{alternate_on}"), "1");
    pane.Keys("a");
    EXPECT_TRUE(pane.WaitForText("last 1E61")) << pane.Screen();
    pane.Keys("Escape");
    ASSERT_TRUE(Pane::WaitFor([&] { return fs::exists(pane.File("rc")); }));
    EXPECT_TRUE(pane.SettingsAsFound());
}

TEST_F(TerminalTmux, KeysLeftInTheBiosBufferStayInThePc)
{
    Pane pane;
    ASSERT_TRUE(pane.Start(80, 25, "exec env PS1='ready> ' bash --norc --noprofile -i\n"));
    ASSERT_TRUE(pane.WaitForText("ready>"));
    pane.Keys(Quote("env LANG=C.UTF-8 QUIB_DISPLAY=terminal " + kProbe) + " Enter");
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    pane.Keys("q z");  // z reaches the BIOS buffer and is never read
    ASSERT_TRUE(pane.WaitForText("ready> ")) << pane.Screen();
    pane.Keys(Quote("echo done") + " Enter");
    ASSERT_TRUE(pane.WaitForText("\ndone\n")) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("zecho"), std::string::npos) << "typed into the shell";
}

// The real viewer: the browser with its status line, the help sliding in,
// a tall picture shown and scrolled, Esc back to the shell as found.
TEST_F(TerminalTmux, QuibviewBrowsesHelpsViewsAndEnds)
{
    const std::string quibview = std::string(QUIB_BINARY_DIR) + "/quibview";
    if (!fs::exists(quibview)) {
        GTEST_SKIP() << "quibview is not built";
    }
    Pane pane;
    std::string d = pane.File("art").string();
    fs::create_directories(d);
    {
        std::ofstream pic(d + "/PIC.ANS", std::ios::binary);
        for (int i = 1; i <= 60; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "\x1b[1;%dm line %02d \x1b[0m\xdb\xdb\xdb\r\n",
                          31 + i % 7, i);
            pic << line;
        }
    }
    std::string dir = pane.File("").string();
    ASSERT_TRUE(pane.Start(80, 25,
                           "cd " + d +
                               "\n"
                               "stty -g > " +
                               dir +
                               "before\n"
                               "echo before-content\n"
                               "env HOME=" +
                               d + " QUIB_DRIVES=C=" + d + " LANG=C.UTF-8 QUIB_DISPLAY=terminal " +
                               quibview +
                               "\n"
                               "echo $? > " +
                               dir + "rc.tmp; mv " + dir + "rc.tmp " + dir +
                               "rc\n"
                               "stty -g > " +
                               dir +
                               "after\n"
                               "exec sleep 600\n"));
    ASSERT_TRUE(pane.WaitForText("f1: help")) << pane.Screen();
    EXPECT_TRUE(pane.WaitForText("PIC.ANS")) << pane.Screen();  // once faded in
    pane.Keys("F1");
    ASSERT_TRUE(pane.WaitForText("help commands")) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitForText("f1: help")) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitForText(" line 01 ")) << pane.Screen();
    EXPECT_TRUE(Pane::WaitFor([&] {
        pane.Keys("PageDown");
        return pane.Screen().rfind(" line 01 ", 0) != 0;  // the top row has moved on
    })) << pane.Screen();
    pane.Keys("Escape");
    ASSERT_TRUE(pane.WaitForText("f1: help")) << pane.Screen();
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
    EXPECT_TRUE(pane.SettingsAsFound());
    EXPECT_EQ(pane.Show("#{alternate_on} #{cursor_flag} #{cursor_y}"), "0 1 8");
    std::string screen = pane.Screen();
    EXPECT_EQ(screen.rfind("before-content\n", 0), 0u) << screen;
    EXPECT_NE(screen.find("quib view 1.0"), std::string::npos) << screen;  // the exit picture
}

// quib-app: the user's earlier lines back and the banner on the row where
// the cursor stood; the key that ended the pause stays in the PC.
TEST_F(TerminalTmux, QuibAppEndsWithItsBannerWhereTheCursorStood)
{
    const std::string app = std::string(QUIB_BINARY_DIR) + "/quib-app";
    if (!fs::exists(app)) {
        GTEST_SKIP() << "quib-app is not built";
    }
    Pane pane;
    std::string d = pane.File("apply").string();
    fs::create_directories(d);
    ASSERT_TRUE(pane.Start(80, 25,
                           "cd " + d +
                               "\nexec env PS1='ready> ' LANG=C.UTF-8 QUIB_DISPLAY=terminal "
                               "bash --norc --noprofile -i\n"));
    ASSERT_TRUE(pane.WaitForText("ready>"));
    pane.Keys(Quote("for i in 1 2 3 4 5 6 7 8; do echo earlier line $i; done; " + app) + " Enter");
    ASSERT_TRUE(pane.WaitForText("abbreviation:")) << pane.Screen();
    for (int field = 0; field < 17; ++field) {
        pane.Keys("x Enter");  // typed ahead: the host keeps them until the PC has room
    }
    ASSERT_TRUE(Pane::WaitFor([&] {
        std::string s = pane.Screen();
        for (char& c : s) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return s.find("[pausing") != std::string::npos;
    })) << pane.Screen();
    pane.Keys("z");
    ASSERT_TRUE(pane.WaitForText("quib-app v1.0")) << pane.Screen();
    ASSERT_TRUE(pane.WaitForText("ready> ")) << pane.Screen();
    std::string screen = pane.Screen();
    std::string earlier;
    for (int i = 1; i <= 8; ++i) {
        earlier += "earlier line " + std::to_string(i) + "\n";
    }
    size_t at = screen.find("earlier line 1\n");
    ASSERT_NE(at, std::string::npos) << screen;
    EXPECT_EQ(screen.substr(at, earlier.size()), earlier) << screen;
    std::string rest = screen.substr(at + earlier.size());
    EXPECT_EQ(rest.rfind("quib-app v1.0", 0), 0u) << screen;  // on the row the cursor was on
    EXPECT_NE(rest.find("\nready>"), std::string::npos) << screen;
    EXPECT_EQ(rest.find("ready> z"), std::string::npos) << "typed into the shell: " << screen;
}

}  // namespace

// With --sauce an iCE picture's bright backgrounds reach the terminal as
// 24-bit colours; without it attribute bit 7 blinks and the background has
// 8 colours. The first cell of the picture is a blinking space on red.
TEST_F(TerminalTmux, QuibviewShowsIceColoursWithSauce)
{
    const std::string quibview = std::string(QUIB_BINARY_DIR) + "/quibview";
    if (!fs::exists(quibview)) {
        GTEST_SKIP() << "quibview is not built";
    }
    std::string record(128, '\0');
    record.replace(0, 7, "SAUCE00");
    record[94]  = 1;     // character
    record[95]  = 1;     // ANSI
    record[105] = 0x01;  // iCE colours
    for (bool sauce : {false, true}) {
        Pane pane;
        std::string d = pane.File("art").string();
        fs::create_directories(d);
        std::ofstream(d + "/ICE.ANS", std::ios::binary)
            << "\x1b[5;41m     \x1b[0m iCE\r\n\x1a" << record;
        ASSERT_TRUE(pane.Start(80, 25,
                               "cd " + d + "\nenv HOME=" + d + " QUIB_DRIVES=C=" + d +
                                   " LANG=C.UTF-8 COLORTERM=truecolor QUIB_DISPLAY=terminal " +
                                   quibview + (sauce ? " --sauce" : "") +
                                   " ICE.ANS\nexec sleep 600\n"));
        ASSERT_TRUE(pane.WaitForText("f1: help")) << pane.Screen();
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitForText(" iCE")) << pane.Screen();
        std::string first           = pane.Tmux("capture-pane -e -p -S 0 -E 0");
        const std::string brightRed = "48;2;255;85;85m     ";
        const std::string red       = "48;2;170;0;0m     ";
        EXPECT_EQ(first.find(brightRed) != std::string::npos, sauce) << sauce << ": " << first;
        EXPECT_EQ(first.find(red) != std::string::npos, !sauce) << sauce << ": " << first;
    }
}
