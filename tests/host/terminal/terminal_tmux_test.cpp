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

// A cell of a pane as `capture-pane -e` gives it: its colours as SGR
// parameters ("" for the terminal's own).
struct PaneCell {
    std::string fg;
    std::string bg;
};

// Reads `capture-pane -p -e -N` output into rows of cells. tmux writes only
// the changes of colour, carried on from row to row.
std::vector<std::vector<PaneCell>> ParseColours(const std::string& captured)
{
    std::vector<std::vector<PaneCell>> rows(1);
    PaneCell pen;
    for (size_t i = 0; i < captured.size();) {
        unsigned char c = static_cast<unsigned char>(captured[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
            continue;
        }
        if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
            size_t end = captured.find('m', i);
            std::vector<std::string> p;
            std::stringstream params(captured.substr(i + 2, end - i - 2));
            for (std::string v; std::getline(params, v, ';');) {
                p.push_back(v);
            }
            if (p.empty()) {
                p.emplace_back("0");
            }
            for (size_t k = 0; k < p.size(); ++k) {
                int v = std::atoi(p[k].c_str());
                if (v == 0) {
                    pen = PaneCell{};
                } else if ((v == 38 || v == 48) && k + 1 < p.size()) {
                    size_t n = p[k + 1] == "2" ? 4 : 2;
                    std::string code;
                    for (size_t j = k + 1; j <= k + n && j < p.size(); ++j) {
                        code += p[j] + ";";
                    }
                    (v == 38 ? pen.fg : pen.bg) = code;
                    k += n;
                } else if (v == 39) {
                    pen.fg.clear();
                } else if (v == 49) {
                    pen.bg.clear();
                } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
                    pen.fg = p[k];
                } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
                    pen.bg = p[k];
                }
            }
            i = end + 1;
            continue;
        }
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        rows.back().push_back(pen);
        i += length;
    }
    return rows;
}

// The cells of rows [from, to) left in the terminal's own colours, as
// "row,column" (1-based), or "" when there are none.
std::string DefaultCells(const std::string& captured, int from, int to, int cols = 80)
{
    auto rows = ParseColours(captured);
    std::string holes;
    for (int row = from; row < to; ++row) {
        for (int col = 0; col < cols; ++col) {
            bool hole = row >= static_cast<int>(rows.size()) ||
                        col >= static_cast<int>(rows[row].size()) || rows[row][col].fg.empty() ||
                        rows[row][col].bg.empty();
            if (hole && holes.size() < 200) {
                holes += std::to_string(row + 1) + "," + std::to_string(col + 1) + " ";
            }
        }
    }
    return holes;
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
    // The screen with its colours, every cell of every row.
    std::string Colours() const
    {
        return Tmux("capture-pane -p -e -N");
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

// rxvt's Alt keys: ESC before the key's own sequence. Never a lone Esc,
// which would end the probe.
TEST_F(TerminalTmux, AnEscBeforeASequenceIsAltWithThatKey)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe());
    ASSERT_TRUE(pane.WaitForText("quib terminal probe"));
    struct Key {
        const char* name;
        const char* hex;   // the bytes, for send-keys -H
        const char* last;  // what the probe shows then
    };
    const Key keys[] = {
        {                   "Alt-F3", "1b 1b 5b 31 33 7e",                 "last 6A00"},
        {"Alt-Down, dropped, then a",    "1b 1b 5b 42 61", "last 1E61  keys 1E61 6A00"},
        {       "Alt-F1 in SS3 form",       "1b 1b 4f 50",                 "last 6800"},
    };
    for (const Key& k : keys) {
        pane.Keys(std::string("-H ") + k.hex);
        EXPECT_TRUE(pane.WaitForText(k.last)) << k.name << "\n" << pane.Screen();
    }
    EXPECT_EQ(pane.Show("#{alternate_on}"), "1") << "ended by an Esc";
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
}

// What the host tells the terminal, by TERM and COLORTERM, as the pane's
// program receives it: xterm's Alt mode saved, set and put back; colours by
// what the terminal can show.
TEST_F(TerminalTmux, ModesAndColoursByTheTerminal)
{
    struct Case {
        const char* env;
        std::vector<std::string> sent;  // in this order
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {           "TERM=xterm-256color",
         {"\x1b[?1036s\x1b[?1036h\x1b[?1049h", "\x1b[38;5;", "\x1b[?1049l\x1b[?1036r"},
         {"\x1b[38;2;", "\x1b[?1036l"}                                                                        },
        {"TERM=xterm COLORTERM=truecolor",
         {"\x1b[?1036h", "\x1b[38;2;", "\x1b[?1036r"},
         {"\x1b[38;5;"}                                                                                       },
        {                    "TERM=linux", {"\x1b[?1049h", "\x1b[97;44m", "\x1b[?1049l"}, {"\x1b[38;", "1036"}},
        {                    "TERM=vt100",                               {"\x1b[97;44m"},         {"\x1b[38;"}},
    };
    for (const Case& c : cases) {
        Pane pane;
        std::string d = pane.File("").string();
        // The probe starts once the pane's output is piped to a file.
        ASSERT_TRUE(pane.Start(80, 25,
                               "while [ ! -e " + d + "go ]; do sleep 0.05; done\nenv " + c.env +
                                   " LANG=C.UTF-8 QUIB_DISPLAY=terminal " + kProbe +
                                   "\necho probe-ended\nexec sleep 600\n"))
            << c.env;
        pane.Tmux("pipe-pane -O " + Quote("cat > " + d + "out"));
        std::ofstream(pane.File("go")) << "";
        ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << c.env;
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitForText("probe-ended")) << c.env;
        std::string out;
        Pane::WaitFor([&] {
            out = ReadFile(pane.File("out"));
            return out.find("probe-ended") != std::string::npos;
        });
        size_t at = 0;
        for (const std::string& s : c.sent) {
            size_t found = out.find(s, at);
            EXPECT_NE(found, std::string::npos) << c.env << ": " << s.substr(1);
            at = found == std::string::npos ? at : found + s.size();
        }
        for (const std::string& s : c.never) {
            EXPECT_EQ(out.find(s), std::string::npos) << c.env << ": " << s.substr(1);
        }
    }
}

// Under a locale that is not UTF-8 the art comes as ASCII stand-ins; the
// user is told once, after the screen is given back, how to see it.
TEST_F(TerminalTmux, AsciiStandInsAreExplainedAtTheEnd)
{
    struct Case {
        const char* env;
        bool told;
    };
    const Case cases[] = {
        {                   "LANG=C",  true},
        {             "LANG=C.UTF-8", false},
        {"LANG=C QUIB_CHARSET=ascii", false}, // asked for: nothing to explain
    };
    const std::string hint = "QUIB_CHARSET=utf8 shows the real characters.";
    for (const Case& c : cases) {
        Pane pane;
        ASSERT_TRUE(pane.Start(80, 25,
                               "env " + std::string(c.env) + " QUIB_DISPLAY=terminal " + kProbe +
                                   "\necho probe-ended\nexec sleep 600\n"))
            << c.env;
        ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << c.env;
        EXPECT_EQ(pane.Screen().find(hint), std::string::npos) << c.env;
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitForText("probe-ended")) << c.env;
        std::string screen = pane.Screen();
        size_t at          = screen.find(hint);
        EXPECT_EQ(at != std::string::npos, c.told) << c.env << "\n" << screen;
        if (c.told) {
            EXPECT_LT(screen.find("probe exit row two"), at) << "below the exit rows\n" << screen;
            EXPECT_EQ(screen.find(hint, at + 1), std::string::npos) << "once\n" << screen;
        }
    }
}

// A terminal one row short: the probe's blank fourth row is left out, and
// the rest moves up.
TEST_F(TerminalTmux, OneRowShortLeavesOutTheBlankRow)
{
    Pane pane;
    ASSERT_TRUE(pane.StartProbe(80, 24));
    ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << pane.Screen();
    std::stringstream lines(pane.Screen());
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    ASSERT_GE(rows.size(), 24u);
    EXPECT_EQ(rows[3].rfind("  last none", 0), 0u) << pane.Screen();
    EXPECT_EQ(rows[23].rfind("  scroll row 24", 0), 0u) << pane.Screen();
    pane.Keys("a");
    EXPECT_TRUE(pane.WaitForText("last 1E61"));
    pane.Keys("Escape");
    EXPECT_EQ(pane.Status(), "0");
    EXPECT_TRUE(pane.SettingsAsFound());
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
    ASSERT_TRUE(pane.WaitForText("Please make it at least 80x24.")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("The terminal is 40x10."), std::string::npos);
    pane.Keys("a");  // the program runs on underneath
    pane.Tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(pane.WaitForText("quib terminal probe")) << pane.Screen();
    EXPECT_TRUE(pane.WaitForText("last 1E61")) << pane.Screen();
    pane.Tmux("resize-window -x 79 -y 25");
    EXPECT_TRUE(pane.WaitForText("The terminal is 79x25."));
    pane.Tmux("resize-window -x 80 -y 23");
    EXPECT_TRUE(pane.WaitForText("The terminal is 80x23."));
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

const std::string kQuibview = std::string(QUIB_BINARY_DIR) + "/quibview";
const std::string kQuibApp  = std::string(QUIB_BINARY_DIR) + "/quib-app";

// quibview in a cols x rows pane over a folder with one tall picture, between
// two `stty -g` as StartProbe does; `env` adds settings.
bool StartQuibview(Pane& pane, int cols, int rows, const std::string& env = "")
{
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
    return pane.Start(cols, rows,
                      "cd " + d + "\nstty -g > " + dir + "before\necho before-content\nenv HOME=" +
                          d + " QUIB_DRIVES=C=" + d + " LANG=C.UTF-8 QUIB_DISPLAY=terminal " + env +
                          " " + kQuibview + "\necho $? > " + dir + "rc.tmp; mv " + dir + "rc.tmp " +
                          dir + "rc\nstty -g > " + dir + "after\nexec sleep 600\n");
}

// The real viewer: the browser with its status line, the help sliding in,
// a tall picture shown and scrolled, Esc back to the shell as found.
TEST_F(TerminalTmux, QuibviewBrowsesHelpsViewsAndEnds)
{
    if (!fs::exists(kQuibview)) {
        GTEST_SKIP() << "quibview is not built";
    }
    Pane pane;
    ASSERT_TRUE(StartQuibview(pane, 80, 25));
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

// xterm's default size: every screen shows what matters in 24 rows.
TEST_F(TerminalTmux, TwentyFourRowsShowWhatMatters)
{
    if (!fs::exists(kQuibview) || !fs::exists(kQuibApp)) {
        GTEST_SKIP() << "quibview or quib-app is not built";
    }
    struct Case {
        const char* name;
        bool app;                       // quib-app, else quibview
        std::vector<std::string> keys;  // each sent once the text before it shows
        std::vector<std::string> waits;
        std::vector<std::string> shown;  // at the end, all on the screen; the cursor on the last
        bool cursorShown;
    };
    const Case cases[] = {
        {"the browser: status line and selection",
         false,               {},
         {"PIC.ANS"},
         {"f1: help", "esc: exit", "PIC.ANS", "QUIBVIEW.CFG", "file names"},
         false},
        {         "a dialog: the file mask typed",
         false, {"F7", "A", "N"},
         {"PIC.ANS", "FILE MASK", "FILE MASK [A"},
         {"f1: help", "FILE MASK [AN_]"},
         true },
        {                              "the help",
         false,           {"F1"},
         {"PIC.ANS", "help commands"},
         {"help commands", "press any key to return", "deletes selected file"},
         false},
        {                  "the viewer's picture",
         false,        {"Enter"},
         {"PIC.ANS", " line 02 "},
         {" line 02 ", " line 25 "},
         false},
        {       "the form: the field being typed",
         true,       {"q", "u"},
         {"abbreviation:", "[q"},
         {"handle:", "abbreviation:", "[qu"},
         true },
    };
    for (const Case& c : cases) {
        Pane pane;
        if (c.app) {
            std::string d = pane.File("apply").string();
            fs::create_directories(d);
            ASSERT_TRUE(pane.Start(80, 24,
                                   "cd " + d + "\nexec env LANG=C.UTF-8 QUIB_DISPLAY=terminal " +
                                       kQuibApp + "\n"))
                << c.name;
        } else {
            ASSERT_TRUE(StartQuibview(pane, 80, 24)) << c.name;
        }
        for (size_t i = 0; i < c.waits.size(); ++i) {
            ASSERT_TRUE(pane.WaitForText(c.waits[i])) << c.name << "\n" << pane.Screen();
            if (i < c.keys.size()) {
                pane.Keys(c.keys[i]);
            }
        }
        for (const std::string& text : c.shown) {
            EXPECT_TRUE(pane.WaitForText(text)) << c.name << ": " << text << "\n" << pane.Screen();
        }
        EXPECT_EQ(pane.Show("#{cursor_flag}"), c.cursorShown ? "1" : "0") << c.name;
        if (c.cursorShown) {
            // The cursor stands in the field, just after what was typed.
            std::string screen = pane.Screen();
            int y              = std::stoi(pane.Show("#{cursor_y}"));
            std::stringstream lines(screen);
            std::string line;
            for (int row = 0; row <= y; ++row) {
                std::getline(lines, line);
            }
            EXPECT_NE(line.find(c.shown.back()), std::string::npos)
                << c.name << ": row " << y << " is " << line;
        }
    }
}

// A light terminal's own background must not show through anywhere: the
// browser, a dialog, the help, a picture and the exit picture left above the
// prompt are all drawn in our colours, in each colour mode.
TEST_F(TerminalTmux, NoCellIsLeftInTheTerminalsOwnColours)
{
    if (!fs::exists(kQuibview)) {
        GTEST_SKIP() << "quibview is not built";
    }
    struct Mode {
        const char* name;
        const char* env;
    };
    const Mode modes[] = {
        {"256 colours",                     "TERM=xterm-256color"},
        {     "24-bit", "TERM=xterm-256color COLORTERM=truecolor"},
        { "16 colours",                              "TERM=linux"},
    };
    for (const Mode& mode : modes) {
        Pane pane;
        ASSERT_TRUE(StartQuibview(pane, 80, 24, mode.env)) << mode.name;
        pane.Tmux("set -g window-style fg=black,bg=white");  // as a light terminal is
        struct Step {
            const char* key;  // sent first, or null
            const char* wait;
        };
        const Step steps[] = {
            { nullptr,       "PIC.ANS"},
            {    "F7",     "FILE MASK"},
            {"Escape",      "f1: help"},
            {    "F1", "help commands"},
            { "Enter",      "f1: help"},
            { "Enter",     " line 02 "},
            {"Escape",      "f1: help"},
        };
        for (const Step& step : steps) {
            if (step.key != nullptr) {
                pane.Keys(step.key);
            }
            ASSERT_TRUE(pane.WaitForText(step.wait)) << mode.name << "\n" << pane.Screen();
            // Once the fade and the slide are over, nothing changes any more.
            std::string captured;
            Pane::WaitFor([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::string again = pane.Colours();
                bool still        = again == captured;
                captured          = again;
                return still;
            });
            EXPECT_EQ(DefaultCells(captured, 0, 24), "")
                << mode.name << " after " << (step.key != nullptr ? step.key : "start") << "\n"
                << pane.Screen();
        }
        pane.Keys("Escape");
        ASSERT_EQ(pane.Status(), "0") << mode.name;
        // The exit picture's rows, between the earlier content and the prompt.
        int y = std::stoi(pane.Show("#{cursor_y}"));
        EXPECT_GE(y, 6) << mode.name;
        EXPECT_EQ(DefaultCells(pane.Colours(), 1, y), "") << mode.name << "\n" << pane.Screen();
    }
}

// quib-app: the user's earlier lines back and the banner on the row where
// the cursor stood; the key that ended the pause stays in the PC.
TEST_F(TerminalTmux, QuibAppEndsWithItsBannerWhereTheCursorStood)
{
    const std::string& app = kQuibApp;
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
    // The shell's next prompt, below the banner: the first prompt is on the
    // screen from the start.
    ASSERT_TRUE(Pane::WaitFor([&] {
        std::string s = pane.Screen();
        size_t banner = s.find("quib-app v1.0");
        return banner != std::string::npos && s.find("\nready>", banner) != std::string::npos;
    })) << pane.Screen();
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
