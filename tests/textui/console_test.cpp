/*
 * Exercises the text console on the emulated PC and checks its effect in colour text memory, in
 * the cursor and on the host's clock and speaker. Each test starts from a fresh machine with
 * ConsoleInit done. Two coordinate systems meet here: ConsoleGotoXY, ConsoleWhereX and
 * ConsoleWhereY count from the window's top left, while WordAt, TextAt, CursorCol and CursorRow
 * count from the screen's. Tests fill memory with known cells first where they must show that the
 * surroundings of a window stay as they were.
 */
#include "pc/bios_data.h"
#include "pc/memory.h"
#include "pc_test.h"
#include "text_cells.h"
#include "textui/console.h"
#include "textui/primitives.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Takes only the low byte of each cell, so attributes do not matter. Row and column are those of
// the screen, not of the window.
std::string TextAt(int row, int column, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += static_cast<char>(WordAt(row, column + i) & 0xFF);
    }
    return s;
}

class ConsoleTest : public PcTest {
  protected:
    void SetUp() override
    {
        // The machine has to be on before ConsoleInit, which reads the screen mode from it.
        PcTest::SetUp();
        ConsoleInit();
    }
};

TEST_F(ConsoleTest, AttributeOperations)
{
    struct Case {
        const char* name;
        uint8_t before;
        // The operations without an argument are wrapped in lambdas that ignore it, so that one
        // table holds them all.
        void (*op)(uint8_t);
        uint8_t arg;
        uint8_t after;
    };
    // Bit 7 is blink, bits 4 to 6 the background and bits 0 to 3 the foreground. Background 4 on
    // 8Fh gives 80h + 40h + 0Fh = CFh, and background 0Ch is cut to 4, so 07h becomes 47h.
    const Case cases[] = {
        {"foreground clears blink, keeps background", 0x9F,                    ConsoleTextColor, 0x0E, 0x1E},
        {               "foreground replaces bright", 0x7F,                    ConsoleTextColor, 0x04, 0x74},
        {  "background keeps blink and the low half", 0x8F,               ConsoleTextBackground, 0x04, 0xCF},
        {  "background uses the low three bits only", 0x07,               ConsoleTextBackground, 0x0C, 0x47},
        {                                "bright on", 0x11,  [](uint8_t) { ConsoleBrightOn(); },    0, 0x19},
        {                               "bright off", 0x9F, [](uint8_t) { ConsoleBrightOff(); },    0, 0x97},
    };
    for (const Case& c : cases) {
        ConsoleSetAttr(c.before);
        c.op(c.arg);
        EXPECT_EQ(ConsoleAttr(), c.after) << c.name;
    }
}

TEST_F(ConsoleTest, ControlBytes)
{
    struct Case {
        const char* name;
        const char* text;
        // A dot stands for a cell the text did not touch, as the rows are filled with dots
        // beforehand.
        const char* row1;  // columns 1 to 4 of the window's first row
        const char* row2;
        int x, y;  // the cursor after, window-relative
    };
    const Case cases[] = {
        {                              "glyphs",           "ab",          "ab..", "....", 3, 1},
        {"backspace moves back without erasing",        "ab\bc",          "ac..", "....", 3, 1},
        {    "backspace at the left edge stays",          "\ba",          "a...", "....", 2, 1},
        {                     "carriage return",       "abc\rd",          "dbc.", "....", 2, 1},
        {          "line feed keeps the column",        "ab\nc",          "ab..", "..c.", 4, 2},
        {                            "line end",      "ab\r\nc",          "ab..", "c...", 2, 2},
        {      "other control bytes are glyphs", "\x01\x1B\x0C", "\x01\x1B\x0C.", "....", 4, 1},
    };
    for (const Case& c : cases) {
        // Both rows are refilled over their full width for each case, which also resets the cell
        // left of the window.
        for (int r = 5; r <= 6; ++r) {
            for (int col = 1; col <= 80; ++col) {
                pc::MemWriteWord(pc::kColourTextSegment, CellAt(r, col), 0x012E);
            }
        }
        // Setting the window puts the cursor at its top left, so each case starts from 1, 1.
        ConsoleWindow(10, 5, 70, 20);
        ConsoleSetAttr(0x1E);
        ConsoleWrite(c.text);
        EXPECT_EQ(TextAt(5, 10, 4), c.row1) << c.name;
        EXPECT_EQ(TextAt(6, 10, 4), c.row2) << c.name;
        EXPECT_EQ(WordAt(5, 9), 0x012E) << c.name << ": left of the window";
        EXPECT_EQ(ConsoleWhereX(), c.x) << c.name;
        EXPECT_EQ(ConsoleWhereY(), c.y) << c.name;
    }
    EXPECT_EQ(WordAt(5, 10) >> 8, 0x1E) << "glyphs are in the console attribute";
}

TEST_F(ConsoleTest, BellSoundsTheSpeakerWithoutMovingTheCursor)
{
    std::vector<unsigned> tones;
    // Samples the speaker at each frame presented. The bell passes virtual time, so frames fall
    // within it and the first one must already find a tone.
    Host().OnPresent([&](const host::Display&) { tones.push_back(Host().ToneHz()); });
    ConsoleGotoXY(3, 3);
    uint64_t start = NowUs();
    ConsoleWrite("\x07");
    EXPECT_GT(NowUs() - start, 0u);
    ASSERT_FALSE(tones.empty());
    EXPECT_NE(tones.front(), 0u) << "silent during the bell";
    EXPECT_EQ(Host().ToneHz(), 0u) << "still sounding after it";
    EXPECT_EQ(ConsoleWhereX(), 3);
    EXPECT_EQ(ConsoleWhereY(), 3);
    // Still the blank cell from power-on: the bell draws no glyph.
    EXPECT_EQ(WordAt(3, 3), 0x0720);
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrollsTheWindowOnly)
{
    // Each row gets its own letter and attribute, so a cell tells which row it came from.
    FillRows(25);
    ConsoleWindow(10, 5, 20, 7);
    ConsoleSetAttr(0x4F);
    // Window row 3 is screen row 7, the last of the window, so the line feed has to scroll.
    ConsoleGotoXY(4, 3);
    ConsoleWrite("\n");
    // Rows 6 and 7 move up by one, and row 7 is blanked in the console attribute, not in that of
    // the old text.
    EXPECT_EQ(WordAt(5, 10), RowWord(6));
    EXPECT_EQ(WordAt(6, 20), RowWord(7));
    EXPECT_EQ(WordAt(7, 15), 0x4F20);
    EXPECT_EQ(WordAt(5, 9), RowWord(5)) << "left of the window";
    EXPECT_EQ(WordAt(5, 21), RowWord(5)) << "right of the window";
    EXPECT_EQ(WordAt(8, 15), RowWord(8)) << "below the window";
    EXPECT_EQ(ConsoleWhereX(), 4);
    EXPECT_EQ(ConsoleWhereY(), 3);
}

TEST_F(ConsoleTest, TextWrapsAtTheWindowsRightEdge)
{
    ConsoleWindow(10, 5, 20, 7);
    // Window column 10 is screen column 19, which leaves room for two characters. The third goes
    // to column 10 of the next row, and the cursor ends after it.
    ConsoleGotoXY(10, 1);
    ConsoleWrite("abc");
    EXPECT_EQ(TextAt(5, 19, 2), "ab");
    EXPECT_EQ(TextAt(6, 10, 1), "c");
    EXPECT_EQ(ConsoleWhereX(), 2);
    EXPECT_EQ(ConsoleWhereY(), 2);
}

TEST_F(ConsoleTest, WritingTheLastCellOfTheScreenScrollsIt)
{
    FillRows(25);
    ConsoleGotoXY(80, 25);
    ConsoleWriteChar('z');
    // The character is written in row 25 first, and the scroll then carries it up to row 24.
    EXPECT_EQ(WordAt(24, 80) & 0xFF, 'z');
    EXPECT_EQ(WordAt(1, 1), RowWord(2));
    EXPECT_EQ(ConsoleWhereX(), 1);
    EXPECT_EQ(ConsoleWhereY(), 25);
}

TEST_F(ConsoleTest, WindowThatDoesNotFitIsIgnored)
{
    struct Case {
        const char* name;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {        "column 0",  0,  1, 10, 10},
        {           "row 0",  1,  0, 10, 10},
        {  "past column 80",  1,  1, 81, 10},
        {     "past row 25",  1,  1, 80, 26},
        {   "right of left", 20,  1, 19, 10},
        {"bottom above top",  1, 10, 80,  9},
    };
    for (const Case& c : cases) {
        // A valid window is set again for each case, so that one wrongly accepted cannot affect
        // the next.
        ConsoleWindow(10, 5, 20, 7);
        ConsoleGotoXY(2, 2);
        ConsoleWindow(c.left, c.top, c.right, c.bottom);
        // Window column 2 is screen column 11. A rejected window must leave the cursor there, and
        // the move to 1, 1 below shows that the old origin is still in force.
        EXPECT_EQ(CursorCol(), 11) << c.name << ": the cursor moved";
        ConsoleGotoXY(1, 1);
        EXPECT_EQ(CursorCol(), 10) << c.name;
        EXPECT_EQ(CursorRow(), 5) << c.name;
    }
}

TEST_F(ConsoleTest, ClearBlanksTheWindowInTheConsoleAttribute)
{
    FillRows(25);
    ConsoleWindow(10, 5, 20, 7);
    ConsoleSetAttr(0x1E);
    ConsoleGotoXY(5, 2);
    ConsoleClear();
    for (int r = 5; r <= 7; ++r) {
        for (int c = 10; c <= 20; ++c) {
            ASSERT_EQ(WordAt(r, c), 0x1E20) << "row " << r << " column " << c;
        }
    }
    // One cell just outside each edge must keep its row's word.
    EXPECT_EQ(WordAt(4, 10), RowWord(4));
    EXPECT_EQ(WordAt(8, 20), RowWord(8));
    EXPECT_EQ(WordAt(5, 9), RowWord(5));
    EXPECT_EQ(WordAt(7, 21), RowWord(7));
    EXPECT_EQ(CursorCol(), 10);
    EXPECT_EQ(CursorRow(), 5);
}

TEST_F(ConsoleTest, CursorPlacementIsWindowRelative)
{
    ConsoleWindow(10, 5, 20, 7);
    EXPECT_EQ(CursorCol(), 10) << "a new window puts the cursor at its top left";
    EXPECT_EQ(CursorRow(), 5);
    ConsoleGotoXY(3, 2);
    // The window starts at column 10 and the first column counts as 1, hence 10 + 3 - 1 = 12.
    EXPECT_EQ(CursorCol(), 12);
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(ConsoleWhereX(), 3);
    EXPECT_EQ(ConsoleWhereY(), 2);
    ConsoleGotoXY(12, 1);  // outside: ignored
    EXPECT_EQ(CursorCol(), 12);
    EXPECT_EQ(CursorRow(), 6);
}

TEST_F(ConsoleTest, NumbersWithoutLeadingBlanksOrZeros)
{
    struct Case {
        long value;
        std::string text;
    };
    const Case cases[] = {
        {       0,                      "0"},
        {       7,                      "7"},
        {    1994,                   "1994"},
        {     -56,                    "-56"},
        {LONG_MAX, std::to_string(LONG_MAX)},
        {LONG_MIN, std::to_string(LONG_MIN)},
    };
    for (const Case& c : cases) {
        // Blanks out the previous number, which may be longer. Thirty cells are enough for a
        // 64-bit LONG_MIN, which takes 20.
        ConsoleGotoXY(1, 1);
        ConsoleWrite(std::string(30, ' '));
        ConsoleGotoXY(1, 1);
        ConsoleWriteNumber(c.value);
        // Reads one cell more than the text, so a character written after the number fails too.
        EXPECT_EQ(TextAt(1, 1, static_cast<int>(c.text.size()) + 1), c.text + " ") << c.text;
        EXPECT_EQ(ConsoleWhereX(), static_cast<int>(c.text.size()) + 1) << c.text;
    }
}

TEST_F(ConsoleTest, WriteLnGoesToColumn1OfTheNextRow)
{
    ConsoleGotoXY(30, 4);
    ConsoleWriteLn();
    EXPECT_EQ(ConsoleWhereX(), 1);
    EXPECT_EQ(ConsoleWhereY(), 5);
}

TEST_F(ConsoleTest, FiftyRowModeMakesTheWholeScreenTheWindow)
{
    // A small window set beforehand shows that the mode change replaces it: the clear must reach
    // both corners of the 50-row screen.
    ConsoleWindow(10, 5, 20, 7);
    ConsoleSetMode(ConsoleMode::Text80x50);
    EXPECT_EQ(ConsoleCurrentMode(), ConsoleMode::Text80x50);
    EXPECT_EQ(ConsoleRows(), 50);
    EXPECT_EQ(Display().rows, 50);
    // The BIOS data area still reports mode 3, so the number of rows cannot be told from the mode
    // alone.
    EXPECT_EQ(pc::MemReadByte(pc::kBdaSegment, pc::kBdaVideoMode), 3);
    ConsoleSetAttr(0x1E);
    ConsoleClear();
    EXPECT_EQ(WordAt(1, 1), 0x1E20);
    EXPECT_EQ(WordAt(50, 80), 0x1E20);
    // Row 51 lies beyond the screen and must not be cleared.
    EXPECT_EQ(WordAt(51, 1), 0x0720);
    ConsoleGotoXY(80, 50);
    EXPECT_EQ(CursorRow(), 50);
    ConsoleSetMode(ConsoleMode::Text80x25);
    EXPECT_EQ(ConsoleRows(), 25);
    EXPECT_EQ(Display().rows, 25);
    ConsoleWindow(1, 1, 80, 50);  // does not fit any more
    // With the 50-row window refused, row 30 is outside the 25-row one, so this move is ignored as
    // well and the cursor stays in row 1.
    ConsoleGotoXY(1, 30);
    EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, InitFollowsTheScreenTheMachineShows)
{
    // ConsoleInit must take over the 50 rows it finds instead of going back to 25.
    ConsoleSetMode(ConsoleMode::Text80x50);
    ConsoleInit();
    EXPECT_EQ(ConsoleCurrentMode(), ConsoleMode::Text80x50);
    EXPECT_EQ(ConsoleAttr(), 0x07);
}

TEST_F(ConsoleTest, DelayAndTone)
{
    uint64_t start = NowUs();
    ConsoleDelay(250);
    // Time is virtual, so the delay can be checked to the exact microsecond.
    EXPECT_EQ(NowUs() - start, 250000u);
    ConsoleSound(2000);
    EXPECT_EQ(Host().ToneHz(), 2000u);
    ConsoleNoSound();
    EXPECT_EQ(Host().ToneHz(), 0u);
}

TEST_F(ConsoleTest, ReadKeyGivesZeroThenTheScanCodeOfAnExtendedKey)
{
    // Each code has the scan code in the high byte and the character in the low one. 3B00h has no
    // character and takes two reads, 0 and then 3Bh; 1E61h takes one, 'a'.
    QueueKeys({0x3B00, 0x1E61});
    std::vector<int> seen;
    // Reading a key can block, so this goes through Run, which would return 3 instead of hanging
    // the test.
    ASSERT_EQ(Run([&] {
                  seen.push_back(ConsoleKeyPressed());
                  seen.push_back(ConsoleReadKey());
                  seen.push_back(ConsoleKeyPressed());  // the scan code still waits
                  seen.push_back(ConsoleReadKey());
                  seen.push_back(ConsoleReadKey());
                  seen.push_back(ConsoleKeyPressed());
              }),
              0);
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0x3B, 'a', 0}));
}

}  // namespace
