// The viewer's time while it loads and scrolls a picture: bells do not hold
// it up, and a view mode that shows no motion takes no time for it.
#include "program_run.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using e2e::Sandbox;

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

long TimeMs(const Sandbox& box, const std::string& dump)
{
    return std::stol("0" + e2e::StateField(box.ReadFile(dump), "time_ms"));
}

struct BellCase {
    const char* name;
    std::string picture;
    long bellMs;  // the load's time beyond that of a picture without bells
};

// Pictures of 25 rows or fewer, so the viewer waits for a key as soon as the
// picture is in.
const BellCase kShortPictures[] = {
    {            "no bell",          "hello\r\n",                  0},
    { "one bell",        "\ahello\r\n",                 75                    },
    { "400 bells in a row",          Repeat("\a", 400) + "hello\r\n",                                       75},
    { "a bell on each line", Repeat("\athere\r\n",      20) + "hello",                                       75},
    { "bells between words",    Repeat("\a word ",         300) + "!",                                       75},
};

TEST(ViewerPacing, APictureRingsOneBellAtMostWhileItLoads)
{
    long baseMs = -1;
    for (const BellCase& c : kShortPictures) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", "1\r\nOFF\r\nOFF\r\n");
        box.WriteFile("c/a.ans", c.picture);
        e2e::Run run = box.Start("quibview", "idle\nstate @/before.json\nkey Enter\nidle\n"
                                             "state @/after.json\n");
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        long loadMs = TimeMs(box, "after.json") - TimeMs(box, "before.json");
        if (baseMs < 0) {
            baseMs = loadMs;
        }
        EXPECT_EQ(loadMs - baseMs, c.bellMs) << c.name;
    }
}

TEST(ViewerPacing, AKeyTypedWhileABellRingsActsOnceThePictureIsIn)
{
    // Esc, typed during the bell, is kept and leaves the picture as soon as
    // it is loaded: at a bell of 75 ms each the load alone would take
    // seconds.
    const BellCase cases[] = {
        {                    "no bell",            "hello\r\n",            0},
        { "400 bells in a row", Repeat(std::string(200,  '\a') + " ",             2) + "hello\r\n", 0},
        { "a bell on each of 200 lines",   Repeat("\ahello\r\n", 200) + "end",0},
    };
    for (const BellCase& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", "1\r\nOFF\r\nOFF\r\n");
        box.WriteFile("c/a.ans", c.picture);
        e2e::Run run = box.Start("quibview", "idle\nkey Enter\nwait 20\nkey Esc\nwait 400\n"
                                             "screen @/s.txt\n");
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        auto screen = box.ScreenLines("s.txt");
        ASSERT_EQ(screen.size(), 25u) << c.name;
        EXPECT_EQ(screen[24].substr(0, 9), "f1: help ") << c.name << ": not back in the browser";
    }
}

TEST(ViewerPacing, AViewModeThatShowsNoMotionTakesNoTimeToScroll)
{
    // View mode 3 (a hand-edited configuration) with automatic scrolling: the
    // scroll down and back is invisible and instant, so F2 typed 100 ms
    // later reaches the scroll loop as F2 and switches to 80x25 at once,
    // whose automatic scroll then moves the picture.
    struct Case {
        const char* name;
        const char* keys;
        bool moving;
    };
    const Case cases[] = {
        {"F2 after 100 ms", "wait 100\nkey F2\n",  true},
        {         "no key",                   "", false},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", "3\r\nON\r\nOFF\r\n");
        box.WriteFile("c/a.ans", Repeat("row\r\n", 199) + "last");
        e2e::Run run = box.Start("quibview", std::string("idle\nkey Enter\n") + c.keys +
                                                 "wait 200\nstate @/s.json\n");
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        std::string start = e2e::StateField(box.ReadFile("s.json"), "crtc_start");
        EXPECT_EQ(start != "0", c.moving) << c.name << ": display start " << start;
        EXPECT_EQ(box.ReadFile("c/quibview.cfg"), "3\r\nON\r\nOFF\r\n") << c.name;
    }
}

}  // namespace
