#include "viewer_fixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ArtViewerTest : public ViewerTest {
  protected:
    // Index of the first frame shown at `position`, or -1.
    int FirstAt(int position, size_t from = 0) const
    {
        std::vector<int> p = Positions();
        for (size_t i = from; i < p.size(); ++i) {
            if (p[i] == position) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // What every return from the viewer leaves: display start 0, 80x25, and
    // text memory cleared (a mode set on the way back blanks the first
    // 32 KiB with light grey spaces, as a VGA BIOS does).
    void ExpectLeftClean(const char* what)
    {
        EXPECT_EQ(Display().startAddress, 0) << what;
        EXPECT_EQ(Display().presetRowScan, 0) << what;
        EXPECT_EQ(Display().rows, 25) << what;
        EXPECT_EQ(pc::MemReadByte(pc::kBdaSegment, 0x49), 3) << what;
        const uint8_t* text = pc::MemColourText();
        bool blanked        = text[0] == 0x20;
        for (int i = 0; i < 0x10000; i += 2) {
            bool blank = blanked && i < 0x8000 ? text[i] == 0x20 && text[i + 1] == 0x07
                                               : text[i] == 0 && text[i + 1] == 0;
            ASSERT_TRUE(blank) << what << ": offset " << i;
        }
    }
};

// 8 scan lines a frame down to the last position and back; in 80x25 the
// preset row scan carries the half rows, in 80x50 the picture moves by whole
// rows, and start address and row scan of one position show in one frame.
TEST_F(ArtViewerTest, AutomaticScrollMovesEightScanLinesAFrameDownAndBack)
{
    struct Case {
        int16_t mode;
        uint8_t rows;
    };
    const Case cases[] = {
        {kViewMode80x25, 25},
        {kViewMode80x50, 50}
    };
    for (const Case& c : cases) {
        Boot("wait 2000\nkey Esc");
        WriteFile("PIC.ANS", NumberedRows(30));  // limit (30 - 25) * 16 = 80
        ASSERT_EQ(View("PIC.ANS", c.mode, true, false), 0) << "mode " << c.mode;
        std::vector<int> expected;
        for (int i = 1; i <= 10; ++i) {
            expected.push_back(i * 8);
        }
        for (int i = 10; i >= 0; --i) {
            expected.push_back(i * 8);
        }
        if (c.mode == kViewMode80x50) {
            for (int& p : expected) {
                p = p / 16 * 16;
            }
        }
        // The positions in the order shown, each once, and how long each stayed.
        std::vector<int> order;
        std::vector<int> frames;
        for (int p : Positions()) {
            if (order.empty() || order.back() != p) {
                order.push_back(p);
                frames.push_back(0);
            }
            ++frames.back();
        }
        // Loading takes no virtual time, so a frame at position 0 may or may
        // not pass before the scroll starts; the walk is counted from there.
        if (order.empty() || order.front() != 0) {
            order.insert(order.begin(), 0);
            frames.insert(frames.begin(), 0);
        }
        // Drop the consecutive duplicates of the expected walk too: 80 is
        // shown at the end of the way down and at the start of the way up.
        std::vector<int> walk{0};
        for (int p : expected) {
            if (walk.back() != p) {
                walk.push_back(p);
            }
        }
        EXPECT_EQ(order, walk) << "mode " << c.mode;
        ASSERT_EQ(frames.size(), walk.size()) << "mode " << c.mode;
        size_t turn = walk.size() / 2;
        for (size_t k = 1; k + 1 < walk.size(); ++k) {
            int expectedFrames = c.mode == kViewMode80x25 ? 1 : 2;  // 80x50: two half rows a row
            if (k == turn) {
                // Down's last frame and up's first, in either mode.
                EXPECT_EQ(frames[k], 2) << "mode " << c.mode;
            } else {
                EXPECT_EQ(frames[k], expectedFrames)
                    << "mode " << c.mode << ", position " << walk[k];
            }
        }
        for (const Shown& s : shown) {
            EXPECT_EQ(s.rows, c.rows) << "mode " << c.mode;
            if (c.mode == kViewMode80x50) {
                EXPECT_EQ(s.presetRowScan, 0) << "mode " << c.mode;
            }
        }
        ExpectLeftClean("after the automatic scroll");
    }
}

// A key stops the automatic scroll where it is and stays for the loop: Space
// and a plain letter hold the picture there; an arrow's leading 0 is taken
// before the loop and its scan code arrives as a plain character, so the
// speed does not change either.
TEST_F(ArtViewerTest, AKeyStopsTheAutomaticScrollWhereItIs)
{
    const char* const keys[] = {"Space", "a", "Down", "PgDn"};
    for (const char* key : keys) {
        Boot(std::string("wait 400\nkey ") + key + "\nwait 1500\nkey Esc");
        WriteFile("PIC.ANS", NumberedRows(100));  // limit 1200: 150 frames down
        ASSERT_EQ(View("PIC.ANS", kViewMode80x25, true, false), 0) << key;
        std::vector<int> p = Positions();
        int first          = FirstAt(8);
        ASSERT_GE(first, 0) << key;
        // Up by 8 a frame until the stop, then the same position for a second.
        size_t k = static_cast<size_t>(first) + 1;
        while (k < p.size() && p[k] == p[k - 1] + 8) {
            ++k;
        }
        int stop = p[k - 1];
        EXPECT_LT(stop, 1200) << key;
        EXPECT_GT(stop, 8) << key;
        // The loop's frames go on seamlessly from the last automatic one and
        // hold the position for the second before Esc.
        size_t held = 0;
        while (k + held < p.size() && p[k + held] == stop) {
            ++held;
        }
        EXPECT_GE(held, 60u) << key << ": stopped at " << stop;
        EXPECT_EQ(k + held, p.size() - 1) << key << ": only the leaving frame after the hold";
        EXPECT_EQ(p.back(), 0) << key;
    }
}

TEST_F(ArtViewerTest, EscDuringTheAutomaticScrollLeavesAfterOneFrame)
{
    Boot("wait 400\nkey Esc");
    WriteFile("PIC.ANS", NumberedRows(100));
    ASSERT_EQ(View("PIC.ANS", kViewMode80x25, true, false), 0);
    std::vector<int> p = Positions();
    int first          = FirstAt(8);
    ASSERT_GE(first, 0);
    size_t k = static_cast<size_t>(first) + 1;
    while (k < p.size() && p[k] == p[k - 1] + 8) {
        ++k;
    }
    // The walk's last frame is the loop's one frame, then position 0.
    size_t after = p.size() - k;
    ASSERT_EQ(after, 1u) << "frames after the stop";
    EXPECT_EQ(p.back(), 0);
    EXPECT_LT(p[k - 1], 1200);
    ExpectLeftClean("after Esc");
}

TEST_F(ArtViewerTest, APictureOf25RowsOrFewerDoesNotScroll)
{
    struct Case {
        int16_t mode;
        int rows;
        uint8_t shownRows;
    };
    const Case cases[] = {
        {kViewMode80x25, 25, 25},
        {kViewMode80x50, 25, 50},
        {kViewMode80x25,  3, 25}
    };
    for (const Case& c : cases) {
        Boot();
        WriteFile("PIC.ANS", NumberedRows(c.rows));
        QueueKeys({kDown, kPgDn, kSpace, kLetterA, kUp, kEsc});
        ASSERT_EQ(View("PIC.ANS", c.mode, true, true), 0) << c.rows << " rows";
        for (const Shown& s : shown) {
            EXPECT_EQ(s.position(), 0) << c.rows << " rows in mode " << c.mode;
        }
        EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                               [&](const Shown& s) { return s.rows == c.shownRows; }),
                  shown.end());
        ExpectLeftClean("after a static picture");
    }
}

TEST_F(ArtViewerTest, AStaticPictureWaitsForEscOrEnter)
{
    WriteFile("PIC.ANS", NumberedRows(10));
    QueueKeys({kDown, kPgDn, kSpace, kLetterA});
    EXPECT_EQ(View("PIC.ANS", kViewMode80x25, false, false), 3) << "still waiting for a key";
    EXPECT_EQ(RowText(10), "row 10");

    Boot();
    WriteFile("PIC.ANS", NumberedRows(10));
    QueueKeys({kDown, kEnter});
    EXPECT_EQ(View("PIC.ANS", kViewMode80x25, false, false), 0);
    ExpectLeftClean("after Enter");
}

// F2, or '<' whose character code is F2's scan code, reloads the picture in
// the other mode and leaves the setting changed only in memory.
TEST_F(ArtViewerTest, F2ReloadsInTheOtherMode)
{
    struct Case {
        const char* name;
        std::string script;
        int pictureRows;
        int16_t mode, modeAfter;
    };
    const Case cases[] = {
        {"F2 in a static picture",                               "key F2\nwait 300\nkey Esc",  10,kViewMode80x25,kViewMode80x50                                                                                                                  },
        { "< in a static picture",                                "key <\nwait 300\nkey Esc",  10, kViewMode80x25, kViewMode80x50},
        {      "F2 back to 80x25",                               "key F2\nwait 300\nkey Esc",  10, kViewMode80x50, kViewMode80x25},
        {    "F2 while scrolling", "wait 200\nkey PgDn\nwait 500\nkey F2\nwait 500\nkey Esc", 100,
         kViewMode80x25, kViewMode80x50                                                                                          },
        {              "F2 twice",             "key F2\nwait 300\nkey F2\nwait 300\nkey Esc",  10, kViewMode80x25,
         kViewMode80x25                                                                                                          },
        {        "F2 from mode 3",                               "key F2\nwait 300\nkey Esc", 100,              3, kViewMode80x25},
    };
    for (const Case& c : cases) {
        Boot(c.script);
        WriteFile("PIC.ANS", NumberedRows(c.pictureRows));
        int modeAfter       = -1;
        int rowsAfterSwitch = 0;
        ASSERT_EQ(Run([&] {
                      StartModules();
                      viewer.selectedName = "PIC.ANS";
                      viewer.viewMode     = c.mode;
                      ViewFile();
                      modeAfter       = viewer.viewMode;
                      rowsAfterSwitch = AnsiMaxRow;
                  }),
                  0)
            << c.name;
        EXPECT_EQ(modeAfter, c.modeAfter) << c.name;
        EXPECT_EQ(rowsAfterSwitch, c.pictureRows) << c.name << ": reloaded whole";
        // The frames of the other mode start at the top again.
        uint8_t otherRows = c.modeAfter == kViewMode80x50 ? 50 : 25;
        auto it           = std::find_if(shown.begin(), shown.end(),
                                         [&](const Shown& s) { return s.rows == otherRows; });
        if (c.mode != 3 && otherRows == 50) {
            ASSERT_NE(it, shown.end()) << c.name;
            EXPECT_EQ(it->position(), 0) << c.name;
        }
        EXPECT_FALSE(std::filesystem::exists(folder + "/QUIBVIEW.CFG")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder + "/quibview.cfg")) << c.name;
        ExpectLeftClean(c.name);
    }
}

// The speed keys, friction every tenth frame, and the ends.
TEST_F(ArtViewerTest, PageDownRunsOutByFriction)
{
    Boot("wait 300\nkey PgDn\nwait 5000\nkey Esc");
    WriteFile("PIC.ANS", NumberedRows(205));  // limit 2880, beyond 10 * (20 + ... + 1) = 2100
    ASSERT_EQ(View("PIC.ANS", kViewMode80x25, false, false), 0);
    std::vector<int> p = Positions();
    size_t start       = 0;
    while (start + 1 < p.size() && p[start + 1] == p[start]) {
        ++start;
    }
    std::vector<int> deltas;
    for (size_t k = start + 1; k + 1 < p.size(); ++k) {
        deltas.push_back(p[k] - p[k - 1]);
    }
    ASSERT_FALSE(deltas.empty());
    EXPECT_EQ(deltas.front(), 20);
    // Each speed holds for ten frames (the first for up to ten), then drops by one.
    size_t k = 0;
    for (int speed = 20; speed >= 1; --speed) {
        size_t run = 0;
        while (k < deltas.size() && deltas[k] == speed) {
            ++k;
            ++run;
        }
        if (speed == 20) {
            EXPECT_GE(run, 1u);
            EXPECT_LE(run, 10u);
        } else {
            EXPECT_EQ(run, 10u) << "speed " << speed;
        }
    }
    EXPECT_LE(k, 200u) << "at rest within 200 frames";
    for (; k < deltas.size(); ++k) {
        ASSERT_EQ(deltas[k], 0) << "frame " << start + 1 + k;
    }
    EXPECT_GT(p[p.size() - 2], 1900);
    EXPECT_LT(p[p.size() - 2], 2100);
}

TEST_F(ArtViewerTest, UpAndDownChangeTheSpeedByOne)
{
    Boot("wait 300\nkey Down\nkey Down\nkey Down\nwait 100\nkey Space\nwait 300\nkey Esc");
    WriteFile("PIC.ANS", NumberedRows(100));
    ASSERT_EQ(View("PIC.ANS", kViewMode80x25, false, false), 0);
    std::vector<int> p = Positions();
    size_t start       = 0;
    while (start + 1 < p.size() && p[start + 1] == p[start]) {
        ++start;
    }
    // One key a frame: speed 1, 2, 3, then 3 until Space stops it.
    ASSERT_GT(p.size(), start + 4);
    EXPECT_EQ(p[start + 1] - p[start], 1);
    EXPECT_EQ(p[start + 2] - p[start + 1], 2);
    EXPECT_EQ(p[start + 3] - p[start + 2], 3);
    int rest = p[p.size() - 2];
    EXPECT_EQ(p[p.size() - 10], rest) << "Space stops the scroll at once";
}

TEST_F(ArtViewerTest, TheEndsStopOrBounce)
{
    struct Case {
        bool bouncy;
        const char* name;
    };
    const Case cases[] = {
        {false, "not bouncy"},
        { true,     "bouncy"}
    };
    for (const Case& c : cases) {
        Boot("wait 300\nkey PgDn\nwait 3000\nkey Esc");
        WriteFile("PIC.ANS", NumberedRows(30));  // limit 80
        ASSERT_EQ(View("PIC.ANS", kViewMode80x25, false, c.bouncy), 0) << c.name;
        std::vector<int> p = Positions();
        int hit            = FirstAt(80);
        ASSERT_GE(hit, 0) << c.name;
        int highest = *std::max_element(p.begin(), p.end());
        EXPECT_EQ(highest, 80) << c.name << ": never past the last position";
        if (c.bouncy) {
            // The first move away from the end is half the speed of the hit
            // (20 -> -10, or 19 -> -9 when friction came first).
            size_t k = static_cast<size_t>(hit);
            while (k + 1 < p.size() && p[k + 1] == 80) {
                ++k;
            }
            ASSERT_LT(k + 2, p.size()) << c.name;
            int back = p[k + 1] - p[k];
            EXPECT_TRUE(back == -10 || back == -9) << c.name << ": " << back;
        } else {
            for (size_t k = static_cast<size_t>(hit); k + 1 < p.size(); ++k) {
                ASSERT_EQ(p[k], 80) << c.name << ", frame " << k;
            }
        }
    }
}

TEST_F(ArtViewerTest, A26RowPictureMovesOneRow)
{
    Boot("wait 300\nkey PgDn\nwait 500\nkey Esc");
    WriteFile("PIC.ANS", NumberedRows(26));
    ASSERT_EQ(View("PIC.ANS", kViewMode80x25, false, false), 0);
    std::vector<int> p = Positions();
    EXPECT_EQ(*std::max_element(p.begin(), p.end()), 16);
    int at = FirstAt(16);
    ASSERT_GE(at, 0);
    EXPECT_EQ(shown[at].start, 80);
    EXPECT_EQ(shown[at].presetRowScan, 0);
}

// In 80x50 at the last position the lower half shows the empty rows below
// the picture.
TEST_F(ArtViewerTest, In80x50TheLastPositionShowsEmptyRowsBelow)
{
    Boot("wait 300\nkey PgDn\nwait 2000\nkey Esc");
    WriteFile("PIC.ANS", NumberedRows(60));  // limit 560: start 35 * 80
    std::vector<std::string> lastScreen;
    Host().OnPresent([&](const host::Display& d) {
        shown.push_back({d.startAddress, d.presetRowScan, d.rows});
        if (d.startAddress == 35 * 80 && lastScreen.empty()) {
            for (int r = 0; r < 50; ++r) {
                std::string row;
                for (int col = 0; col < 80; ++col) {
                    row += static_cast<char>(d.textMemory[(d.startAddress + r * 80 + col) * 2]);
                }
                lastScreen.push_back(row);
            }
        }
    });
    ASSERT_EQ(View("PIC.ANS", kViewMode80x50, false, false), 0);
    for (const Shown& s : shown) {
        EXPECT_EQ(s.presetRowScan, 0);
        EXPECT_EQ(s.start % 80, 0);
        EXPECT_LE(s.start, 35 * 80);
    }
    ASSERT_EQ(lastScreen.size(), 50u);
    EXPECT_EQ(lastScreen[0].substr(0, 6), "row 36");
    EXPECT_EQ(lastScreen[24].substr(0, 6), "row 60");
    // Rows 61 to 85, blanked by the mode set.
    for (int r = 25; r < 50; ++r) {
        EXPECT_EQ(lastScreen[r], std::string(80, ' ')) << "screen row " << r + 1;
    }
}

TEST_F(ArtViewerTest, AnotherModeShowsIn80x25AndNeverMoves)
{
    Boot("wait 300\nkey PgDn\nwait 300\nkey Down\nwait 300\nkey Esc");
    WriteFile("PIC.ANS", NumberedRows(100));
    int modeAfter = 0;
    ASSERT_EQ(Run([&] {
                  StartModules();
                  viewer.selectedName = "PIC.ANS";
                  viewer.viewMode     = 7;
                  viewer.autoScroll   = 1;
                  ViewFile();
                  modeAfter = viewer.viewMode;
              }),
              0);
    EXPECT_EQ(modeAfter, 7);
    ASSERT_FALSE(shown.empty());
    for (const Shown& s : shown) {
        EXPECT_EQ(s.position(), 0);
        EXPECT_EQ(s.rows, 25);
    }
    // Idle in the loop without a retrace to pace it: the key polls sleep.
    EXPECT_GT(shown.size(), 50u);
    ExpectLeftClean("after mode 7");
}

// The restart after F2 takes a key that is already waiting, as it takes the
// key that stopped an automatic scroll; the static wait then acts on it, so
// F2 and Esc typed at once leave in the other mode.
TEST_F(ArtViewerTest, AFileThatCannotBeOpenedShowsABlankScreenThatWaits)
{
    struct Case {
        const char* name;
        const char* script;
        int status;
        int16_t modeAfter;
    };
    const Case cases[] = {
        {"other keys do nothing", "key a\nkey Down\nkey Space\nkey PgDn\nkey Up", 3,              0},
        {                  "Esc",                     "key a\nwait 100\nkey Esc", 0, kViewMode80x25},
        {                "Enter",                "key Down\nwait 100\nkey Enter", 0, kViewMode80x25},
        {          "F2 then Esc",                    "key F2\nwait 100\nkey Esc", 0, kViewMode80x50},
        {  "F2 then Esc at once",                              "key F2\nkey Esc", 0, kViewMode80x50},
    };
    for (const Case& c : cases) {
        Boot(c.script);
        int16_t modeAfter = 0;
        int status        = Run([&] {
            StartModules();
            viewer.selectedName = "NOPE.ANS";
            viewer.viewMode     = kViewMode80x25;
            viewer.autoScroll   = 1;
            ViewFile();
            modeAfter = viewer.viewMode;
        });
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(modeAfter, c.modeAfter) << c.name;
        if (status == 0) {
            ExpectLeftClean(c.name);
        } else {
            EXPECT_EQ(ScreenRow(1), std::string(80, ' ')) << c.name;
            EXPECT_EQ(ScreenRow(25), std::string(80, ' ')) << c.name;
        }
        for (const Shown& s : shown) {
            EXPECT_EQ(s.position(), 0) << c.name;
        }
    }
}

// No cursor blinks over the picture, in either mode, before or after F2.
TEST_F(ArtViewerTest, TheCursorStaysHiddenWhileViewing)
{
    struct Case {
        const char* name;
        const char* script;
        int16_t mode;
        int rows;
    };
    const Case cases[] = {
        {"static, 80x25",                     "wait 300\nkey F2\nwait 300\nkey Esc", kViewMode80x25,10                                                                                                    },
        {"static, 80x50",                     "wait 300\nkey F2\nwait 300\nkey Esc", kViewMode80x50, 10},
        {    "scrolling", "wait 300\nkey PgDn\nwait 300\nkey F2\nwait 300\nkey Esc", kViewMode80x25,
         100                                                                                           },
    };
    for (const Case& c : cases) {
        Boot(c.script);
        WriteFile("PIC.ANS", NumberedRows(c.rows));
        int visibleFrames = 0;
        Host().OnPresent([&](const host::Display& d) { visibleFrames += d.cursorEnabled ? 1 : 0; });
        ASSERT_EQ(View("PIC.ANS", c.mode, false, false), 0) << c.name;
        EXPECT_EQ(visibleFrames, 0) << c.name;
    }
}

TEST_F(ArtViewerTest, SetScrollPositionProgramsTheDisplayStart)
{
    struct Case {
        int16_t mode;
        uint16_t position;
        uint16_t start;
        uint8_t presetRowScan;
        bool waits;
    };
    const Case cases[] = {
        {kViewMode80x25,     0,        0,  0,  true},
        {kViewMode80x25,     8,        0,  8,  true},
        {kViewMode80x25,    16,       80,  0,  true},
        {kViewMode80x25,  1234,  77 * 80,  2,  true},
        {kViewMode80x25, 13119, 819 * 80, 15,  true},
        {kViewMode80x50,     8,        0,  0,  true},
        {kViewMode80x50,    24,       80,  0,  true},
        {kViewMode80x50,  1234,  77 * 80,  0,  true},
        {             0,  1234,        0,  0, false},
        {             3,  1234,        0,  0, false},
    };
    for (const Case& c : cases) {
        Boot();
        uint64_t framesBefore = 0, framesAfter = 0;
        ASSERT_EQ(Run([&] {
                      StartModules();
                      viewer.viewMode = c.mode;
                      framesBefore    = pc::PcFrames();
                      SetScrollPosition(c.position);
                      framesAfter = pc::PcFrames();
                  }),
                  0);
        EXPECT_EQ(Display().startAddress, c.start)
            << "mode " << c.mode << " position " << c.position;
        EXPECT_EQ(Display().presetRowScan, c.presetRowScan)
            << "mode " << c.mode << " position " << c.position;
        EXPECT_EQ(framesAfter - framesBefore, c.waits ? 1u : 0u) << "mode " << c.mode;
        if (c.waits) {
            // Both changes showed in the frame that ended the call.
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back().start, c.start)
                << "mode " << c.mode << " position " << c.position;
            EXPECT_EQ(shown.back().presetRowScan, c.presetRowScan) << "mode " << c.mode;
        }
    }
}

// A TAB or the line end after one moves the cursor without a highest row; the
// next character then counts a row far below what text memory holds. The
// automatic scroll goes down to the last row text memory holds (409) and
// no further; an ordinary picture to its own last row.
TEST_F(ArtViewerTest, TheScrollEndsWhereTextMemoryEnds)
{
    std::string tabLines;
    for (int r = 1; r <= 500; ++r) {
        tabLines += "\t\r\n";  // no glyph: only the cursor moves
    }
    std::string wideTabs;
    for (int r = 1; r <= 20; ++r) {
        wideTabs += std::string(255, '\t') + "\r\n";  // 23 rows down in each chunk
    }
    struct Case {
        const char* name;
        std::string file;
        int limit;
    };
    const Case cases[] = {
        {  "500 lines of a TAB, then a glyph",   tabLines + "X", (409 - 25) * 16},
        {"20 lines of 255 TABs, then a glyph",   wideTabs + "X", (409 - 25) * 16},
        {    "an ordinary picture of 60 rows", NumberedRows(60),  (60 - 25) * 16},
    };
    for (const Case& c : cases) {
        Boot("wait 40000\nkey Esc");
        WriteFile("PIC.ANS", c.file);
        ASSERT_EQ(View("PIC.ANS", kViewMode80x25, true, false), 0) << c.name;
        std::vector<int> p = Positions();
        ASSERT_FALSE(p.empty()) << c.name;
        EXPECT_EQ(*std::max_element(p.begin(), p.end()), c.limit) << c.name;
        EXPECT_EQ(p.back(), 0) << c.name << ": back at the top";
    }
}

}  // namespace
