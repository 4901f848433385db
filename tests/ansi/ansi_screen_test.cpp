/*
 * Checks what plain text and control characters do to the screen: where the cursor goes, which
 * cells are written and how the attribute and the highest row change. Start sets up a known state
 * before each case, and the cells are then read back from the colour text segment, often by
 * comparing a copy of all 64 KiB from before with one from after. The erase and offset functions
 * are called directly, without the parser. The bell tests go through Run, because a bell waits
 * while it sounds.
 */
#include "ansi/ansi_screen.h"
#include "interpreter_fixture.h"
#include "textui/console.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class AnsiScreenTest : public InterpreterTest {};

// One input with the state before and after it. The highest row is 0 after Start, so an expected 0
// means that the input did not raise it.
struct CursorCase {
    const char* name;
    uint16_t col, row;
    uint8_t attr;
    std::string input;
    uint16_t endCol, endRow, endMaxRow;
    uint8_t endAttr;
};

// CR, LF and FF clear the background bits but keep blink and bright: DCh becomes 8Ch and 1Fh
// becomes 0Fh. TAB goes to the next multiple of 8, with 80 as the last stop of a row. After 80
// glyphs the cursor is already on the next row, so a CR LF there skips that row.
const CursorCase cursorCases[] = {
    {            "80 glyphs wrap to the next row",  1,   3, 0x07, std::string(80,          'x'),   1,   4,    4,0x07},
    {                        "glyph on column 80", 80,   3, 0x07,            "x",             1,   4,   4, 0x07     },
    {                        "glyph on column 79", 79,   3, 0x07,            "x",            80,   3,   3, 0x07     },
    {                   "LF on row 25 goes to 26",  7,  25, 0x07,           "\n",             7,  26,  26, 0x07     },
    {                  "LF clears the background",  7,   2, 0x1F,           "\n",             7,   3,   3, 0x0F     },
    {                     "CR after 1F leaves 0F", 40,   5, 0x1F,           "\r",             1,   5,   5, 0x0F     },
    {                 "CR keeps blink and bright", 40,   5, 0xDC,           "\r",             1,   5,   5, 0x8C     },
    {                 "VT homes, attribute stays", 40,   9, 0x1F,           "\v",             1,   1,   1, 0x1F     },
    {              "FF homes, background cleared", 40,   9, 0x1F,           "\f",             1,   1,   1, 0x0F     },
    {                   "BS on column 1 of row 5",  1,   5, 0x07,           "\b",            80,   4,   4, 0x07     },
    {                   "BS on column 1 of row 1",  1,   1, 0x07,           "\b",             1,   1,   1, 0x07     },
    {                           "BS inside a row",  5,   3, 0x07,           "\b",             4,   3,   3, 0x07     },
    {                                "TAB 1 -> 8",  1,   3, 0x07,           "\t",             8,   3,   0, 0x07     },
    {                                "TAB 7 -> 8",  7,   3, 0x07,           "\t",             8,   3,   0, 0x07     },
    {                               "TAB 8 -> 16",  8,   3, 0x07,           "\t",            16,   3,   0, 0x07     },
    {                              "TAB 79 -> 80", 79,   3, 0x07,           "\t",            80,   3,   0, 0x07     },
 // The highest row does not follow a TAB, not even onto a new row.
    {        "TAB 80 -> column 1 of the next row", 80,   3, 0x07,           "\t",             1,   4,   0, 0x07     },
    {  "CR LF after 80 glyphs leaves a row empty",  1,   1, 0x07, std::string(80, 'x') + "\r\n",   1,   3,    3,
     0x07},
    {"glyph at column 0 moves on without a store",  0,   0, 0x07,            "x",             1,   0,   0, 0x07     },
    {   "80 glyphs on row 0 come back onto row 1",  1,   0, 0x07, std::string(80,          'x'),   1,   1,    1, 0x07},
    {        "row 410 column 80 wraps to row 411", 80, 410, 0x07,            "x",             1, 411, 411, 0x07     },
};

TEST_F(AnsiScreenTest, ControlCharactersAndGlyphsMoveTheCursor)
{
    for (const CursorCase& c : cursorCases) {
        Start(c.col, c.row, c.attr);
        Feed(c.input);
        EXPECT_EQ(AnsiCol, c.endCol) << c.name;
        EXPECT_EQ(AnsiRow, c.endRow) << c.name;
        EXPECT_EQ(AnsiMaxRow, c.endMaxRow) << c.name;
        EXPECT_EQ(ConsoleAttr(), c.endAttr) << c.name;
    }
}

TEST_F(AnsiScreenTest, EveryOtherByteIsAGlyph)
{
    // 00h, the control codes outside the table, DEL and the high half.
    for (int b = 0; b < 256; ++b) {
        // These bytes act as controls: BEL, BS, TAB, 0Ah to 0Dh and ESC. The others must be stored
        // as they are.
        if (b == 0x07 || b == 0x08 || b == 0x09 || (b >= 0x0A && b <= 0x0D) || b == 0x1B) {
            continue;
        }
        Start(10, 2, 0x1E);
        Feed(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(CellChar(10, 2), b) << "byte " << b;
        // For byte 0 the character alone proves nothing, as the cell was zeroed before; the
        // attribute shows that the cell was really written.
        EXPECT_EQ(CellAttr(10, 2), 0x1E) << "byte " << b;
        EXPECT_EQ(AnsiCol, 11) << "byte " << b;
    }
}

TEST_F(AnsiScreenTest, GlyphsStoreCharacterAndCurrentAttribute)
{
    Start(1, 1, 0x07);
    Feed("Hi");
    // The change applies to later glyphs only. The cells of "Hi" keep the 07h they were stored
    // with.
    ConsoleSetAttr(0x9E);
    Feed("!");
    EXPECT_EQ(CellChar(1, 1), 'H');
    EXPECT_EQ(CellAttr(1, 1), 0x07);
    EXPECT_EQ(CellChar(3, 1), '!');
    EXPECT_EQ(CellAttr(3, 1), 0x9E);
    EXPECT_EQ(CellChar(4, 1), 0);
}

TEST_F(AnsiScreenTest, BackspaceBlanksTheCellItMovesTo)
{
    Start(1, 5, 0x1F);
    // Both cells get a character and an attribute that a blank would not have, so the test shows
    // which one is overwritten and that the blank takes the current 1Fh.
    SetCell(80, 4, 'Z', 0x4E);
    SetCell(1, 5, 'Y', 0x4E);
    Feed("\b");
    EXPECT_EQ(CellChar(80, 4), ' ');
    EXPECT_EQ(CellAttr(80, 4), 0x1F);
    EXPECT_EQ(CellChar(1, 5), 'Y');  // the cell it left stays

    Start(1, 1, 0x1F);
    SetCell(1, 1, 'Y', 0x4E);
    std::string before = Segment();
    Feed("\b");
    EXPECT_EQ(Segment(), before) << "backspace on column 1 of row 1 changes nothing";
}

TEST_F(AnsiScreenTest, FormFeedHomesAndLeavesTheContent)
{
    Start(1, 1, 0x07);
    Feed("AB\r\nCD");
    std::string before = Segment();
    // Unlike an erase, the form feed only moves the cursor home. The highest row stays 2, so the
    // extent of the text already written is not lost.
    Feed("\f");
    EXPECT_EQ(Segment(), before);
    EXPECT_EQ(AnsiCol, 1);
    EXPECT_EQ(AnsiRow, 1);
    EXPECT_EQ(AnsiMaxRow, 2);
}

TEST_F(AnsiScreenTest, EraseLineFromTheCursorToColumn80)
{
    struct Case {
        uint16_t col, row;
        uint16_t firstBlank;
    };
    // Column 0 (after a bare restore) blanks the whole row and nothing of the row above.
    const Case cases[] = {
        {80,   3, 80},
        { 1,   3,  1},
        {10, 300, 10},
        { 0,   3,  1}
    };
    for (const Case& c : cases) {
        Start(c.col, c.row, 0x07);
        // The rows above and below are filled too, to catch an erase that runs over. From column 0
        // a plain offset would do so: on row 3 it is 320 - 2 = 318, which is column 80 of row 2.
        FillRows(c.row - 1, c.row + 1, 'x', 0x4E);
        ConsoleSetAttr(0x1E);
        AnsiEraseLine();
        for (uint16_t col = 1; col <= 80; ++col) {
            bool blank = col >= c.firstBlank;
            EXPECT_EQ(CellChar(col, c.row), blank ? ' ' : 'x') << "row " << c.row << " col " << col;
            EXPECT_EQ(CellAttr(col, c.row), blank ? 0x1E : 0x4E) << "row " << c.row;
            EXPECT_EQ(CellChar(col, c.row - 1), 'x') << "row above, col " << col;
            EXPECT_EQ(CellChar(col, c.row + 1), 'x') << "row below, col " << col;
        }
        EXPECT_EQ(AnsiCol, c.col);
        EXPECT_EQ(AnsiRow, c.row);
    }
}

TEST_F(AnsiScreenTest, EraseDisplayClearsOnlyTheVisibleScreen)
{
    struct Case {
        ConsoleMode mode;
        uint16_t rows;
    };
    const Case cases[] = {
        {ConsoleMode::Text80x25, 25},
        {ConsoleMode::Text80x50, 50}
    };
    for (const Case& c : cases) {
        // The mode is set before Start, so the text, the attribute and the cursor of the case do
        // not depend on what a mode change leaves behind.
        ConsoleSetMode(c.mode);
        Start(30, 60, 0x07);
        Feed("\n");  // highest row 61
        // Goes two rows beyond the visible screen. The number of cleared rows must follow the
        // mode, 25 or 50, and not the highest row, 61, which also has to survive the erase.
        FillRows(1, c.rows + 2, 'x', 0x4E);
        ConsoleSetAttr(0x1E);
        AnsiEraseDisplay();
        for (uint16_t row = 1; row <= c.rows + 2; ++row) {
            bool cleared = row <= c.rows;
            EXPECT_EQ(CellChar(1, row), cleared ? ' ' : 'x') << c.rows << " rows, row " << row;
            EXPECT_EQ(CellChar(80, row), cleared ? ' ' : 'x') << c.rows << " rows, row " << row;
            EXPECT_EQ(CellAttr(80, row), cleared ? 0x1E : 0x4E) << c.rows << " rows, row " << row;
        }
        EXPECT_EQ(AnsiCol, 1);
        EXPECT_EQ(AnsiRow, 1);
        EXPECT_EQ(AnsiMaxRow, 61);
    }
}

TEST_F(AnsiScreenTest, CellsOffTheScreenAreDropped)
{
    struct Case {
        const char* name;
        uint16_t col, row;
        std::string input;
    };
    const Case cases[] = {
        {       "column 0, row 0",  0,     0,     "x"},
        {       "column 5, row 0",  5,     0, "hello"},
        {       "column 0, row 5",  0,     5,     "x"},
        {       "row 0 backspace",  5,     0,    "\b"},
        {"row 410 from column 49", 49,   410,   "xyz"},
        {               "row 411",  1,   411,     "x"},
        {     "row 500 backspace", 10,   500,    "\b"},
        {             "row 65535",  1, 65535,     "x"},
    };
    for (const Case& c : cases) {
        Start(c.col, c.row, 0x1E);
        // A copy of the whole segment also catches a cell that lands in the wrong place. Row 411
        // would start at 65600, and cut to 16 bits that is 64, column 33 of row 1.
        std::string before = Segment();
        Feed(c.input);
        EXPECT_EQ(Segment(), before) << c.name;
    }
}

TEST_F(AnsiScreenTest, TheLastCellOfTheSegmentIsRow410Column48)
{
    // The offset is 409 * 160 + 47 * 2 = 65534, so the character and its attribute fill the last
    // two bytes of the segment.
    Start(48, 410, 0x1E);
    Feed("ab");
    EXPECT_EQ(pc::MemReadByte(pc::kColourTextSegment, 0xFFFE), 'a');
    EXPECT_EQ(pc::MemReadByte(pc::kColourTextSegment, 0xFFFF), 0x1E);
    // 'b' would lie at 10000h: dropped, not wrapped onto row 1.
    EXPECT_EQ(pc::MemReadByte(pc::kColourTextSegment, 0x0000), 0);
    EXPECT_EQ(pc::MemReadByte(pc::kColourTextSegment, 0x0001), 0);
    // The cursor moves on for the dropped glyph as well: 48, 49, 50.
    EXPECT_EQ(AnsiCol, 50);
}

TEST_F(AnsiScreenTest, CellOffsets)
{
    struct Case {
        uint16_t col, row;
        // Wider than 16 bits so that it can hold both 65534, the last valid offset, and -1 for a
        // position with no cell.
        int32_t offset;
    };
    const Case cases[] = {
        { 1,   1,     0},
        {80,   1,   158},
        { 1,   2,   160},
        {48, 410, 65534},
        {49, 410,    -1},
        { 1, 411,    -1},
        { 0,   1,    -1},
        { 1,   0,    -1},
        {81,   1,    -1},
        {80, 409, 65438},
        { 1, 409, 65280},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiCellOffset(c.col, c.row), c.offset) << c.col << "," << c.row;
    }
}

TEST_F(AnsiScreenTest, BellBeepsAndLeavesTheCursor)
{
    Start(5, 5, 0x07);
    std::string before = Segment();
    uint64_t startUs   = NowUs();
    unsigned heardHz   = 0;
    // The tone is over by the time Run returns, so its frequency is picked up while the screen is
    // presented during the beep. Silent moments are skipped to keep the last tone heard.
    Host().OnPresent([&](const host::Display&) {
        if (Host().ToneHz() != 0) {
            heardHz = Host().ToneHz();
        }
    });
    EXPECT_EQ(Run([&] { Feed("\a"); }), 0);
    EXPECT_EQ(heardHz, 2000u);
    EXPECT_GE(NowUs() - startUs, 75000u);
    EXPECT_EQ(Host().ToneHz(), 0u) << "silent again after the beep";
    EXPECT_EQ(Segment(), before);
    EXPECT_EQ(AnsiCol, 5);
    EXPECT_EQ(AnsiRow, 5);
    EXPECT_EQ(AnsiMaxRow, 5);
}

TEST_F(AnsiScreenTest, BellsRingOnceUntilRearmed)
{
    // Each ring is one 75 ms delay; a silent bell takes no time.
    struct Case {
        const char* name;
        std::string first, second;  // fed before and after AnsiRearmBell
        uint64_t firstUs, secondUs;
    } cases[] = {
        {      "three in a row",        "\a\a\a",     "", 75000,     0},
        {"spread over the rows", "\a\r\nx\a\n\a",   "\a", 75000, 75000},
        {     "none before one",              "", "\a\a",     0, 75000},
    };
    for (const Case& c : cases) {
        Start(1, 1, 0x07);
        uint64_t firstUs = 0, secondUs = 0;
        EXPECT_EQ(Run([&] {
                      // Measured inside Run, so starting and ending the program does not count.
                      // The second time is what remains after taking off the first.
                      uint64_t t0 = NowUs();
                      Feed(c.first);
                      firstUs = NowUs() - t0;
                      AnsiRearmBell();
                      Feed(c.second);
                      secondUs = NowUs() - t0 - firstUs;
                  }),
                  0)
            << c.name;
        EXPECT_EQ(firstUs, c.firstUs) << c.name;
        EXPECT_EQ(secondUs, c.secondUs) << c.name;
    }
}

}  // namespace
