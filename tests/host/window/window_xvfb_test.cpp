// The window host in a real X server: Xvfb, with a small window manager when
// one is installed (full screen needs one). Pictures are taken with
// ImageMagick's `import` and compared with the rasteriser's own PNG of the
// same display; keys are typed with xdotool. Skips when Xvfb cannot start.

#include "x11_close.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth  = 1600;  // room for the picture at factor 2
constexpr int kScreenHeight = 1000;

bool OnPath(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// ASAN_OPTIONS for a program that starts SDL (see WindowXvfbTest::WindowEnv).
std::string NoLeakReports()
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0";
}

// A child process with its standard output on a pipe.
struct Process {
    pid_t pid = -1;
    int out   = -1;
    std::string buffer;

    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::string& folder = "")
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        // The extra variables replace inherited ones of the same name.
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string name = std::string(*e).substr(0, std::string(*e).find('='));
            bool replaced    = false;
            for (const std::string& x : extraEnv) {
                replaced |= x.compare(0, name.size() + 1, name + "=") == 0;
            }
            if (!replaced) {
                env.emplace_back(*e);
            }
        }
        std::vector<char*> args, envp;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        for (const std::string& e : env) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
        int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid = -1;
            return false;
        }
        out = fds[0];
        return true;
    }

    // The next line, or "" after timeoutMs or at the end of the output.
    std::string ReadLine(int timeoutMs)
    {
        for (;;) {
            size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{out, POLLIN, 0};
            if (out < 0 || poll(&p, 1, timeoutMs) <= 0) {
                return "";
            }
            char chunk[256];
            ssize_t n = read(out, chunk, sizeof chunk);
            if (n <= 0) {
                return "";
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Waits up to timeoutMs for the exit; the wait status, or -1.
    int Wait(int timeoutMs)
    {
        for (int waited = 0; waited <= timeoutMs; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            usleep(20000);
        }
        return -1;
    }

    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (out >= 0) {
            close(out);
            out = -1;
        }
    }
    ~Process()
    {
        Stop();
    }
};

class WindowXvfbTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import") || !OnPath("compare")) {
            skipReason = "needs Xvfb, xdotool and ImageMagick";
            return;
        }
        // -displayfd picks a free display and writes its number.
        server = new Process();
        std::string geometry =
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        if (!server->Start(
                {"sh", "-c",
                 "exec Xvfb -displayfd 1 -nolisten tcp -screen 0 " + geometry + " 2>/dev/null"},
                {})) {
            skipReason = "Xvfb did not start";
            return;
        }
        std::string number = server->ReadLine(10000);
        if (number.empty()) {
            skipReason = "Xvfb did not start";
            return;
        }
        display = ":" + number;
        if (OnPath("jwm")) {
            windowManager = new Process();
            windowManager->Start({"sh", "-c", "exec jwm >/dev/null 2>&1"}, {"DISPLAY=" + display});
            // The manager is there once it has claimed the screen.
            for (int i = 0;
                 i < 100 &&
                 Sh("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos;
                 ++i) {
                usleep(50000);
            }
        }
    }

    static void TearDownTestSuite()
    {
        delete windowManager;
        windowManager = nullptr;
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (!skipReason.empty()) {
            GTEST_SKIP() << skipReason;
        }
        dir = fs::temp_directory_path() /
              ("quib-window-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        probe.Stop();
        if (!dir.empty()) {
            fs::remove_all(dir);
        }
    }

    // Runs a shell command on the test's display; its output, "" on failure.
    // Commands that wait for the window (xdotool --sync) carry a timeout, so
    // a window that never comes fails the test instead of hanging it.
    static std::string Sh(const std::string& command, int* status = nullptr)
    {
        std::string full = "DISPLAY=" + display + " " + command + " 2>&1";
        FILE* p          = popen(full.c_str(), "r");
        std::string out;
        if (p == nullptr) {
            return out;
        }
        char chunk[256];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) {
            out.append(chunk, n);
        }
        int rc = pclose(p);
        if (status != nullptr) {
            *status = rc;
        }
        return out;
    }

    // The environment of a program that opens a window here. Under the
    // sanitizers leak reports are off for it: SDL's libraries (D-Bus, the
    // OpenGL probed and unloaded again) leave allocations behind that no
    // suppression can name; the headless and terminal runs check the
    // program's own code for leaks.
    static std::vector<std::string> WindowEnv()
    {
        return {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", NoLeakReports()};
    }

    static std::vector<std::string> Joined(std::vector<std::string> a,
                                           const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Starts the probe and waits for its window; false when it did not come.
    bool StartProbe(const std::vector<std::string>& extraEnv = {})
    {
        title = "quib-probe-" + std::to_string(getpid());
        // The first of two settings of a name is the one a program sees.
        std::vector<std::string> env = Joined(extraEnv, WindowEnv());
        if (!probe.Start({WINDOW_PROBE, title, Path("ref.png")}, env)) {
            return false;
        }
        std::string ready = probe.ReadLine(20000);
        if (ready.rfind("ready ", 0) != 0) {
            return false;
        }
        way    = ready.substr(6);
        window = Sh("timeout 20 xdotool search --sync --name '^" + title + "$' | head -n 1");
        while (!window.empty() && window.back() == '\n') {
            window.pop_back();
        }
        if (window.empty()) {
            return false;
        }
        Sh("timeout 10 xdotool windowfocus --sync " + window);
        return true;
    }

    std::string Path(const char* name) const
    {
        return (dir / name).string();
    }

    // The window's size as X reports it.
    std::pair<int, int> WindowSize()
    {
        std::string info = Sh("xwininfo -id " + window);
        auto field       = [&](const char* name) {
            size_t at = info.find(name);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
        };
        return {field("Width:"), field("Height:")};
    }

    // Takes a picture of the window, cuts the picture area out, brings it to
    // 720x400 by taking every factor-th pixel, and counts the pixels that
    // differ from `reference`. A frame may still be on its way: a few tries.
    long DifferingPixels(const std::string& reference, int x, int y, int factor)
    {
        std::string crop = std::to_string(720 * factor) + "x" + std::to_string(400 * factor) + "+" +
                           std::to_string(x) + "+" + std::to_string(y);
        std::string percent = std::to_string(100 / factor) + "%";
        long differing      = -1;
        for (int attempt = 0; attempt < 20; ++attempt) {
            Sh("import -window " + window + " " + Path("shot.png"));
            Sh("convert " + Path("shot.png") + " -crop " + crop + " +repage -sample " + percent +
               " " + Path("picture.png"));
            std::string out =
                Sh("compare -metric AE " + Path("picture.png") + " " + reference + " null:");
            char* end = nullptr;
            differing = std::strtol(out.c_str(), &end, 10);
            if (end == out.c_str()) {
                differing = -1;
            }
            if (differing == 0) {
                break;
            }
            usleep(100000);
        }
        return differing;
    }

    // Types keys, then F10, and returns the codes the program got before F10's.
    std::vector<std::string> Keys(const std::string& keys)
    {
        Sh("xdotool key --delay 20 " + keys + " F10");
        std::vector<std::string> codes;
        for (;;) {
            std::string line = probe.ReadLine(10000);
            if (line.empty() || line == "key 4400") {
                return codes;
            }
            codes.push_back(line);
        }
    }

    static inline std::string skipReason;
    static inline std::string display;
    static inline Process* server        = nullptr;
    static inline Process* windowManager = nullptr;
    fs::path dir;
    Process probe;
    std::string title;
    std::string window;
    std::string way;  // how the probe draws: "gpu" or "surface"
};

TEST_F(WindowXvfbTest, ThePictureIsTheRasterisersAtTheLargestWholeFactor)
{
    ASSERT_TRUE(StartProbe());
    // 1600x1000 takes 1440x800 with room for a title bar.
    EXPECT_EQ(WindowSize(), std::make_pair(1440, 800));
    EXPECT_EQ(DifferingPixels(Path("ref.png"), 0, 0, 2), 0) << way;
}

// OpenGL under Xvfb is a software rasteriser, which the window passes by
// for its own surface; asked for OpenGL by name, it uses it.
TEST_F(WindowXvfbTest, TheGpuWayShowsTheSamePicture)
{
    ASSERT_TRUE(StartProbe({"SDL_RENDER_DRIVER=opengl"}));
    EXPECT_EQ(DifferingPixels(Path("ref.png"), 0, 0, 2), 0) << way;
    Sh("timeout 10 xdotool windowsize --sync " + window + " 800 500");
    EXPECT_EQ(DifferingPixels(Path("ref.png"), 40, 50, 1), 0) << way;
}

TEST_F(WindowXvfbTest, AResizedWindowKeepsWholeFactorsCentred)
{
    ASSERT_TRUE(StartProbe());
    Sh("timeout 10 xdotool windowsize --sync " + window + " 800 500");
    ASSERT_EQ(WindowSize(), std::make_pair(800, 500));
    EXPECT_EQ(DifferingPixels(Path("ref.png"), 40, 50, 1), 0);
}

TEST_F(WindowXvfbTest, AltEnterTogglesFullScreenAndReachesNoProgram)
{
    if (windowManager == nullptr) {
        GTEST_SKIP() << "full screen needs a window manager (jwm)";
    }
    ASSERT_TRUE(StartProbe());
    EXPECT_TRUE(Keys("alt+Return").empty());
    EXPECT_EQ(WindowSize(), std::make_pair(kScreenWidth, kScreenHeight));
    EXPECT_EQ(DifferingPixels(Path("ref.png"), 80, 100, 2), 0);
    EXPECT_TRUE(Keys("alt+Return").empty());
    EXPECT_EQ(WindowSize(), std::make_pair(1440, 800));
}

struct KeyCase {
    const char* keys;  // xdotool's names
    std::vector<std::string> codes;
};

TEST_F(WindowXvfbTest, KeysArriveAsKeyboardBiosCodes)
{
    ASSERT_TRUE(StartProbe());
    const KeyCase cases[] = {
        {                                  "a shift+a",{"key 1E61", "key 1E41"}                                                       },
        {                         "alt+c alt+d ctrl+c", {"key 2E00", "key 2000", "key 2E03"}},
        {                             "F1 shift+F1 F5", {"key 3B00", "key 5400", "key 3F00"}},
        {                "Up Down Prior Next Home End",
         {"key 4800", "key 5000", "key 4900", "key 5100", "key 4700", "key 4F00"}           },
        {"Return Escape BackSpace Tab shift+Tab space",
         {"key 1C0D", "key 011B", "key 0E08", "key 0F09", "key 0F00", "key 3920"}           },
        {                    "KP_Home KP_Add KP_Enter", {"key 4700", "key 4E2B", "key 1C0D"}},
        {                  "Num_Lock KP_Home Num_Lock",                         {"key 4737"}},
        {                             "bar numbersign",             {"key 2B7C", "key 0423"}},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(Keys(c.keys), c.codes) << c.keys;
    }
}

TEST_F(WindowXvfbTest, TheFourThreeShape)
{
    for (const char* driver : {"", "SDL_RENDER_DRIVER=opengl"}) {
        ASSERT_TRUE(StartProbe({"QUIB_ASPECT=4:3", driver})) << driver;
        ASSERT_EQ(WindowSize(), std::make_pair(720, 540)) << driver;
        // The surface way repeats whole lines, as ImageMagick's -sample does
        // (which line repeats where may differ by one: 1% of the pixels may
        // differ); the GPU way blends them, so it is held against
        // ImageMagick's resize with room for another filter.
        bool surface = way == "surface";
        Sh("convert " + Path("ref.png") + (surface ? " -sample" : " -resize") + " '720x540!' " +
           Path("tall.png"));
        std::string out;
        bool same = false;
        for (int attempt = 0; attempt < 20 && !same; ++attempt) {
            Sh("import -window " + window + " " + Path("shot.png"));
            out = Sh("compare -metric " + std::string(surface ? "AE " : "RMSE ") +
                     Path("shot.png") + " " + Path("tall.png") + " null:");
            if (surface) {
                same = !out.empty() && std::isdigit(static_cast<unsigned char>(out[0])) &&
                       std::atol(out.c_str()) < 720 * 540 / 100;
            } else {
                size_t open = out.find('(');
                same        = open != std::string::npos && std::atof(out.c_str() + open + 1) < 0.08;
            }
            if (!same) {
                usleep(100000);
            }
        }
        EXPECT_TRUE(same) << way << ": " << out;
        probe.Stop();
    }
}

TEST_F(WindowXvfbTest, AScrolledDisplayIsShownAtOnce)
{
    ASSERT_TRUE(StartProbe());
    Sh("xdotool key F8");
    ASSERT_EQ(probe.ReadLine(10000), "key 4200");
    ASSERT_EQ(probe.ReadLine(10000), "scrolled");
    EXPECT_EQ(DifferingPixels(Path("ref.png.scrolled.png"), 0, 0, 2), 0);
}

// SDL's "disk" audio driver writes what the sound card would play to a file.
TEST_F(WindowXvfbTest, TheToneIsASquareWaveThroughSdlAudio)
{
    std::string wave = Path("wave.raw");
    ASSERT_TRUE(StartProbe({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + wave}));
    Sh("xdotool key F7");
    ASSERT_EQ(probe.ReadLine(10000), "key 4100");
    ASSERT_EQ(probe.ReadLine(10000), "toned");
    // The device is given back after a while of silence: the file stops growing.
    uintmax_t size = 0;
    for (int stable = 0, i = 0; stable < 10 && i < 100; ++i) {
        usleep(100000);
        std::error_code error;
        uintmax_t now = fs::file_size(wave, error);
        stable        = !error && now == size && now > 0 ? stable + 1 : 0;
        size          = error ? 0 : now;
    }
    std::vector<int16_t> samples(size / 2);
    FILE* f = std::fopen(wave.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(samples.data(), 2, samples.size(), f), samples.size());
    std::fclose(f);
    // 48 kHz mono: 200 ms of 2000 Hz is 800 half periods of 12 samples.
    int changes = 0, loud = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        loud += samples[i] != 0 ? 1 : 0;
        changes += samples[i] != samples[i - 1] && samples[i] != 0 && samples[i - 1] != 0 ? 1 : 0;
    }
    EXPECT_NEAR(loud, 9600, 1200);
    EXPECT_NEAR(changes, 800, 100);
}

TEST_F(WindowXvfbTest, StartedWithoutATerminalTheChildGetsNoneAndTheProgramGoesOn)
{
    ASSERT_TRUE(StartProbe());
    Sh("xdotool key F9");
    EXPECT_EQ(probe.ReadLine(10000), "key 4300");
    EXPECT_EQ(probe.ReadLine(10000), "child-none");
    EXPECT_EQ(probe.ReadLine(10000), "child 0");
    EXPECT_EQ(Keys("a"), std::vector<std::string>{"key 1E61"});
}

TEST_F(WindowXvfbTest, ClosingTheWindowEndsTheProgramAtOnce)
{
    ASSERT_TRUE(StartProbe());
    ASSERT_TRUE(X11AskToClose(display, std::strtoul(window.c_str(), nullptr, 10)));
    int status = probe.Wait(10000);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WindowXvfbTest, TerminationEndsTheProgramAsClosingDoes)
{
    ASSERT_TRUE(StartProbe());
    kill(probe.pid, SIGTERM);
    int status = probe.Wait(10000);
    ASSERT_NE(status, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(WindowXvfbTest, ABadAspectSettingIsAOneLineError)
{
    Process p;
    ASSERT_TRUE(p.Start({"sh", "-c", std::string(WINDOW_PROBE) + " t x.png 2>&1"},
                        {"DISPLAY=" + display, "QUIB_ASPECT=wide"}));
    EXPECT_EQ(p.ReadLine(10000), "window_probe: QUIB_ASPECT must be 4:3 or 1:1, not \"wide\"");
    int status = p.Wait(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

// The real program: the window shows what the headless host's `png` dump
// shows at the same point of the same run, the browser and then its help.
TEST_F(WindowXvfbTest, QuibviewInTheWindowShowsWhatTheHeadlessHostShows)
{
    std::string quibview = std::string(QUIB_BINARY_DIR) + "/quibview";
    fs::path corpus      = fs::path(QUIB_SOURCE_DIR) / ".." / "shared" / "corpus" / "ansi";
    if (!fs::exists(quibview)) {
        GTEST_SKIP() << "quibview is not built";
    }
    if (!fs::exists(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    // Two homes alike, one a run: each run writes its own configuration.
    for (const char* home : {"headless", "window"}) {
        fs::create_directories(dir / home / "art");
        for (const char* name : {"1STCAV.ANS", "B2BACID.ANS"}) {
            fs::copy_file(corpus / name, dir / home / "art" / name);
        }
    }
    std::string script = Path("script.txt");
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "idle\npng %s\nkey F1\nidle\npng %s\n", Path("browser.png").c_str(),
                     Path("help.png").c_str());
        std::fclose(f);
    }
    Process headless;
    ASSERT_TRUE(headless.Start(
        {quibview},
        {"QUIB_DISPLAY=headless", "QUIB_SCRIPT=" + script, "HOME=" + (dir / "headless").string()},
        (dir / "headless" / "art").string()));
    int status = headless.Wait(120000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_TRUE(fs::exists(Path("browser.png")) && fs::exists(Path("help.png")));

    ASSERT_TRUE(probe.Start(
        {quibview},
        Joined(WindowEnv(), {"QUIB_DISPLAY=window", "HOME=" + (dir / "window").string()}),
        (dir / "window" / "art").string()));
    window = Sh("timeout 20 xdotool search --sync --name '^quibview$' | head -n 1");
    while (!window.empty() && window.back() == '\n') {
        window.pop_back();
    }
    ASSERT_FALSE(window.empty());
    Sh("timeout 10 xdotool windowfocus --sync " + window);
    // The start-up report takes its real seconds; then the browser waits.
    auto waitFor = [&](const std::string& reference) {
        long differing = -1;
        for (int i = 0; i < 15 && differing != 0; ++i) {
            differing = DifferingPixels(reference, 0, 0, 2);
        }
        return differing;
    };
    EXPECT_EQ(waitFor(Path("browser.png")), 0);
    Sh("xdotool key F1");
    EXPECT_EQ(waitFor(Path("help.png")), 0);
    ASSERT_TRUE(X11AskToClose(display, std::strtoul(window.c_str(), nullptr, 10)));
    status = probe.Wait(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// With --sauce, a picture whose SAUCE record asks for 8-dot characters and
// iCE colours: the window keeps its size and shows the headless host's
// 640x400 picture centred on black, bright backgrounds and all.
TEST_F(WindowXvfbTest, AnEightDotPictureIsCentredInTheWindow)
{
    std::string quibview = std::string(QUIB_BINARY_DIR) + "/quibview";
    if (!fs::exists(quibview) || !OnPath("convert")) {
        GTEST_SKIP() << "quibview or ImageMagick is missing";
    }
    std::string record(128, '\0');
    record.replace(0, 7, "SAUCE00");
    record[94]  = 1;     // character
    record[95]  = 1;     // ANSI
    record[105] = 0x03;  // iCE colours, 8-dot letter spacing
    std::string picture;
    for (int row = 0; row < 12; ++row) {
        for (int band = 0; band < 8; ++band) {
            picture += "\x1b[0;5;4" + std::to_string(band) + ";3" + std::to_string(7 - band) +
                       "m\xc4\xc4\xdb x \xb1";
        }
        picture += "\x1b[0m\r\n";
    }
    for (const char* home : {"headless", "window"}) {
        fs::create_directories(dir / home / "art");
        FILE* f = std::fopen((dir / home / "art" / "ICE.ANS").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(picture.data(), 1, picture.size(), f);
        std::fputc(0x1A, f);
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
    std::string script = Path("script.txt");
    {
        FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "idle\npng %s\nkey Enter\nwait 500\npng %s\n", Path("browser.png").c_str(),
                     Path("narrow.png").c_str());
        std::fclose(f);
    }
    Process headless;
    ASSERT_TRUE(headless.Start(
        {quibview, "--sauce", "ICE.ANS"},
        {"QUIB_DISPLAY=headless", "QUIB_SCRIPT=" + script, "HOME=" + (dir / "headless").string()},
        (dir / "headless" / "art").string()));
    headless.Wait(120000);
    ASSERT_TRUE(fs::exists(Path("narrow.png")));
    EXPECT_EQ(Sh("identify -format %wx%h " + Path("narrow.png")), "640x400");
    Sh("convert " + Path("narrow.png") + " -background black -gravity center -extent 720x400 " +
       Path("centred.png"));

    ASSERT_TRUE(probe.Start(
        {quibview, "--sauce", "ICE.ANS"},
        Joined(WindowEnv(), {"QUIB_DISPLAY=window", "HOME=" + (dir / "window").string()}),
        (dir / "window" / "art").string()));
    window = Sh("timeout 20 xdotool search --sync --name '^quibview$' | head -n 1");
    while (!window.empty() && window.back() == '\n') {
        window.pop_back();
    }
    ASSERT_FALSE(window.empty());
    Sh("timeout 10 xdotool windowfocus --sync " + window);
    auto waitFor = [&](const std::string& reference) {
        long differing = -1;
        for (int i = 0; i < 15 && differing != 0; ++i) {
            differing = DifferingPixels(reference, 0, 0, 2);
        }
        return differing;
    };
    ASSERT_EQ(waitFor(Path("browser.png")), 0);
    Sh("xdotool key Return");
    EXPECT_EQ(waitFor(Path("centred.png")), 0);
    EXPECT_EQ(WindowSize(), std::make_pair(1440, 800)) << "the window keeps its size";
    ASSERT_TRUE(X11AskToClose(display, std::strtoul(window.c_str(), nullptr, 10)));
    int status = probe.Wait(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Without a desktop the window is a one-line error; SDL's invisible
// offscreen driver does not count as one. No X server needed.
TEST(WindowStartTest, WithoutADesktopTheWindowIsAOneLineError)
{
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string line;
    };
    const Case cases[] = {
        {          "nothing named",
         {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", NoLeakReports()},
         "window_probe: cannot open a window: no desktop display (DISPLAY or WAYLAND_DISPLAY) is "
         "set"                                 },
        {"a display nobody serves",
         {"DISPLAY=:9999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", NoLeakReports()},
         "window_probe: cannot open a window: "},
    };
    for (const Case& c : cases) {
        Process p;
        ASSERT_TRUE(p.Start({"sh", "-c", std::string(WINDOW_PROBE) + " t x.png 2>&1"}, c.env));
        std::string line = p.ReadLine(20000);
        EXPECT_EQ(line.substr(0, c.line.size()), c.line) << c.name;
        int status = p.Wait(20000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.name;
    }
}

}  // namespace
