// Runs the demo program through the launcher as a user would, with
// QUIB_DISPLAY=headless and a script, and checks exit statuses and dumps.
#include "host/render_files/console_font.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A status of -1 means the demo could not be started at all.
struct Result {
    int status = -1;
    std::string err;
};

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test an empty folder that serves the demo as working folder and HOME, so scripts,
// dumps and the captured stderr all land there and go away with it.
class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("quib-launcher-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since a stale dump
        // could make a check pass.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
    }

    fs::path Path(const std::string& name) const
    {
        return dir_ / name;
    }

    void WriteScript(const std::string& text) const
    {
        // The stream is a temporary, so the file is closed by the end of the statement and
        // complete before the demo starts.
        std::ofstream(Path("script")) << text;
    }

    // Runs the demo in dir_ with these variables besides PATH and HOME, and
    // these arguments.
    Result RunDemo(std::vector<std::string> vars, std::vector<std::string> args = {}) const
    {
        // The demo gets only these variables, not those of the test's own environment, so a QUIB_
        // variable set in the shell cannot change a result.
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + dir_.string()};
        env.insert(env.end(), vars.begin(), vars.end());
        // These pointers lead into the strings of env, so env must not grow or change from here
        // until the spawn.
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        // posix_spawn finds the end of both lists by a null pointer.
        envp.push_back(nullptr);
        std::string program = HEADLESS_DEMO;
        std::vector<char*> argv{program.data()};
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::string errPath = Path("stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Relative names such as script and the drive map's dot are meant to be found from dir_.
        // The path for stderr is built from dir_ itself and does not depend on this step.
        posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
        pid_t pid = 0;
        Result r;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A death by signal is reported the way a shell does it, as 128 plus the signal's
            // number: signal 11 gives 139, which cannot be taken for one of the statuses expected
            // here.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        // Read only after waitpid, when the demo has written all it will write.
        r.err = ReadAll(errPath);
        return r;
    }

    Result RunScript(const std::string& text) const
    {
        WriteScript(text);
        return RunDemo({"QUIB_DISPLAY=headless", "QUIB_SCRIPT=script", "QUIB_DRIVES=C=."});
    }

    fs::path dir_;
};

// Counts line ends, so a last line without one is not counted. An error message checked for one
// line must therefore end with a newline.
int Lines(const std::string& s)
{
    int n = 0;
    for (char c : s) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

TEST_F(LauncherTest, EveryScriptCommandOnARunThatEndsByItself)
{
    // The second idle waits out the demo's 500 ms wait, so F1 and F2 are typed once it reads keys
    // again. The state at 250 ms falls in the middle of that wait. Esc then ends the demo by
    // itself, which gives status 0 and not 3.
    Result r = RunScript("# the demo types what it gets on row 3\n"
                         "idle\n"
                         "screen first.txt\n"
                         "type h\xC3\xA9llo |#\n"
                         "key w\n"
                         "wait 250\n"
                         "state mid.json\n"
                         "idle\n"
                         "key F1\n"
                         "key F2\n"
                         "idle\n"
                         "state state.json\n"
                         "vram vram.bin\n"
                         "screen fifty.txt\n"
                         "key Esc\n"
                         "wait 1000\n"
                         "screen last.txt\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    std::string first = ReadAll(Path("first.txt"));
    EXPECT_EQ(Lines(first), 25);
    // A dumped row is 80 columns and a newline, 81 bytes as long as it holds only ASCII.
    EXPECT_EQ(first.substr(0, 81), "READY" + std::string(75, ' ') + "\n");

    std::string mid = ReadAll(Path("mid.json"));
    EXPECT_NE(mid.find("\"time_ms\":250,"), std::string::npos) << mid;
    // Text mode shows about 70 frames a second, so 250 ms hold 17.5 and 17 of them are complete.
    EXPECT_NE(mid.find("\"frames\":17,"), std::string::npos) << "250 ms hold 17 frames: " << mid;

    std::string state = ReadAll(Path("state.json"));
    EXPECT_NE(state.find("\"mode\":3,"), std::string::npos) << state;
    EXPECT_NE(state.find("\"rows\":50,"), std::string::npos) << state;
    // F2 moved the start address by one row, which is 80 cells.
    EXPECT_NE(state.find("\"crtc_start\":80,"), std::string::npos) << state;
    // Counted from 1: the demo put the cursor on row 3, column 1, and eight characters were typed
    // after that.
    EXPECT_NE(state.find("\"cursor\":{\"row\":3,\"col\":9,"), std::string::npos) << state;
    EXPECT_NE(state.find("\"keys_waiting\":0,"), std::string::npos) << state;
    EXPECT_NE(state.find("\"cwd\":\"C:\\\\\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"dac\":[0,0,0,0,0,42,"), std::string::npos) << state;

    std::string vram = ReadAll(Path("vram.bin"));
    ASSERT_EQ(vram.size(), 65536u);
    // The typed row has two rows of 160 bytes before it, so it begins at byte 320. Each character
    // is followed by its attribute, 07h.
    EXPECT_EQ(vram.substr(320, 4), std::string("h\x07\x82\x07", 4)) << "e acute is 82h";

    std::string fifty = ReadAll(Path("fifty.txt"));
    EXPECT_EQ(Lines(fifty), 50);
    // The display begins one row down, so the typed row is the second line of the dump, at byte
    // 81. The text takes 9 bytes because the accented e needs two, and three blanks make up the
    // 12.
    EXPECT_EQ(fifty.substr(81 * 1, 12), "h\xC3\xA9llo |#   ") << "row 3 at the top after F2";

    std::string last = ReadAll(Path("last.txt"));
    EXPECT_EQ(last.substr(0, 3), "BYE") << "row 2 is the top row; the dump after the end ran";
}

TEST_F(LauncherTest, AScriptThatRunsOutStopsTheProgramWithStatus3)
{
    // The demo goes on asking for keys after the last command, and without an Esc only the host
    // can end it.
    Result r = RunScript("type abc\nidle\nscreen s.txt\n");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(ReadAll(Path("s.txt")).substr(2 * 81, 3), "abc");
}

TEST_F(LauncherTest, BadScriptsStopBeforeAnythingRuns)
{
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {        "unknown key",    "idle\nkey Nope\n",             "line 2: unknown key \"Nope\""},
        {    "unknown command",     "idle\n\nhop 3\n",          "line 3: unknown command \"hop\""},
        {"wait without number",         "wait soon\n",              "line 1: wait needs a number"},
        {      "no cp437 form", "type \xE2\x82\xAC\n", "line 1: U+20AC has no code page 437 form"},
        {  "dump without file",         "screen   \n",         "line 1: screen needs a file name"},
    };
    for (const Case& c : cases) {
        // A good dump command is added after each bad line, and some rows have a good idle before
        // it. If never.txt is missing, the script was refused as a whole and not carried out up to
        // the error.
        Result r = RunScript(std::string(c.script) + "screen never.txt\n");
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(Path("never.txt"))) << c.name;
    }
}

TEST_F(LauncherTest, MissingScriptsAndDisplaysAreOneLineErrors)
{
    struct Case {
        const char* name;
        std::vector<std::string> vars;
    };
    const Case cases[] = {
        {     "no QUIB_SCRIPT",                                        {"QUIB_DISPLAY=headless"}},
        {  "unreadable script",          {"QUIB_DISPLAY=headless", "QUIB_SCRIPT=nowhere/script"}},
        {         "no display",                                                               {}},
        {    "unknown display",                                        {"QUIB_DISPLAY=teletype"}},
        {"malformed drive map", {"QUIB_DISPLAY=headless", "QUIB_SCRIPT=script", "QUIB_DRIVES=C"}},
    };
    // The script itself is good, so the row with the malformed drive map can fail only for its
    // map.
    WriteScript("idle\n");
    for (const Case& c : cases) {
        Result r = RunDemo(c.vars);
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1) << c.name << ": " << r.err;
    }
}

// Whatever QUIB_SCRIPT names, reading ends at 16 MiB or an error, and the
// run ends with status 2 and one line on stderr.
TEST_F(LauncherTest, ScriptsThatCannotBeReadAreOneLineErrors)
{
    fs::create_directories(Path("folder"));
    std::ofstream(Path("big")).close();
    // One byte over the limit, 16777217 bytes, made by setting the size so that no data has to be
    // written.
    fs::resize_file(Path("big"), (std::uintmax_t{16} << 20) + 1);  // sparse
    // The length is given because a string built from the bare literal would end at the NUL. It
    // counts 5 bytes for the first line and 6 for the second.
    std::ofstream(Path("nul"), std::ios::binary) << std::string("idle\nwa\0it\n", 11);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {                      "a directory",         "folder",     "Is a directory"},
        {                "an endless device",      "/dev/zero", "larger than 16 MiB"},
        {           "a pipe that never ends",           "fifo", "larger than 16 MiB"},
        {   "a file one byte past the limit",            "big", "larger than 16 MiB"},
        {"a file whose bytes cannot be read", "/proc/self/mem", "Input/output error"},
        {                       "a NUL byte",            "nul",   "line 2: not text"},
    };
    // Without this, the write after the demo closes the pipe would kill the whole test process.
    // Ignored, it makes write return -1, which ends the writer's loop.
    std::signal(SIGPIPE, SIG_IGN);  // the pipe's writer sees the reader go
    for (const Case& c : cases) {
        // The pipe's writer goes on until the reader closes it.
        std::thread writer;
        if (c.script == "fifo") {
            writer = std::thread([this] {
                // Opening a pipe for writing blocks until someone opens it for reading, so this
                // has to happen on a thread of its own while the demo is started.
                int fd = ::open(Path("fifo").c_str(), O_WRONLY);
                std::vector<char> zeros(65536, 'k');
                while (fd >= 0 && ::write(fd, zeros.data(), zeros.size()) > 0) {
                }
                ::close(fd);
            });
        }
        Result r = RunDemo({"QUIB_DISPLAY=headless", "QUIB_SCRIPT=" + c.script, "QUIB_DRIVES=C=."});
        // Only the pipe's row starts a writer. A thread still joinable when it is destroyed ends
        // the process, so it has to be joined before the next row.
        if (writer.joinable()) {
            // Releases a writer still waiting to open, should the run not have read.
            int fd = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
            writer.join();
            ::close(fd);
        }
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1) << c.name << ": " << r.err;
    }
}

// A script saved with a byte-order mark and TABs runs as written.
TEST_F(LauncherTest, AByteOrderMarkAndTabsRun)
{
    Result r = RunScript("\xEF\xBB\xBFidle\nscreen\tshot.txt\n");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(fs::exists(Path("shot.txt"))) << r.err;
}

TEST_F(LauncherTest, AFolderArgumentMovesTheProgramButNotTheScriptsFiles)
{
    fs::create_directories(Path("art"));
    WriteScript("idle\nstate state.json\n");
    // The script's name and the dump's name are both relative, and both must still be taken from
    // the folder the demo was started in.
    Result r = RunDemo({"QUIB_DISPLAY=headless", "QUIB_SCRIPT=script", "QUIB_DRIVES=C=."}, {"art"});
    EXPECT_EQ(r.status, 3) << r.err;
    std::string state = ReadAll(Path("state.json"));
    EXPECT_NE(state.find("\"cwd\":\"C:\\\\\""), std::string::npos)
        << "C=. counts from the folder started in: " << state;
    EXPECT_FALSE(fs::exists(Path("art") / "state.json"));
}

TEST_F(LauncherTest, AFailedDumpGivesStatus4AndLeavesWhatWasThere)
{
    fs::create_directories(Path("taken"));
    std::ofstream(Path("taken") / "keep") << "x";
    Result r = RunScript("idle\nscreen ok.txt\nstate taken\nscreen after.txt\n");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("line 3: cannot write"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(Path("taken") / "keep"));
    EXPECT_TRUE(fs::exists(Path("ok.txt")));
    EXPECT_FALSE(fs::exists(Path("after.txt"))) << "the run stops at the failed dump";
    // The failed dump must not leave its temporary file beside the target either.
    EXPECT_FALSE(fs::exists(Path("taken.partial")));
}

TEST_F(LauncherTest, PngDumpIsAPicture)
{
    std::string error;
    if (!host::render::LoadFonts(error)) {
        // A machine where the fonts cannot be loaded skips the test instead of failing it.
        GTEST_SKIP() << error;
    }
    Result r = RunScript("idle\npng shot.png\n");
    ASSERT_EQ(r.status, 3) << r.err;
    std::string png = ReadAll(Path("shot.png"));
    ASSERT_GT(png.size(), 8u);
    // A PNG file opens with an 8-byte signature whose first byte is not a letter; the name follows
    // in bytes 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
