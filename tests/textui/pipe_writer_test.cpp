/*
 * Writes pipe-coded strings with PipeWrite and PipeWriteLn and checks the cells in colour text
 * memory, the cursor and PipeAttr afterwards. A test places the hardware cursor with SetCursorRC,
 * because each call starts there, and reads the result through CharAt and AttrAt. PipeAttr lasts
 * from one call to the next, so the set-up runs PipeInit to bring it back to 07. Rows and columns
 * count from 1, and scrolling concerns rows 1 to 25 even when 50 are on screen.
 */
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc_test.h"
#include "text_cells.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

uint8_t CharAt(int row, int column)
{
    return pc::MemReadByte(pc::kColourTextSegment, CellAt(row, column));
}
uint8_t AttrAt(int row, int column)
{
    // A cell is two bytes, the character and then its attribute.
    return pc::MemReadByte(pc::kColourTextSegment, static_cast<uint16_t>(CellAt(row, column) + 1));
}
void Poke(int row, int column, uint8_t c, uint8_t attr)
{
    pc::MemWriteByte(pc::kColourTextSegment, CellAt(row, column), c);
    pc::MemWriteByte(pc::kColourTextSegment, static_cast<uint16_t>(CellAt(row, column) + 1), attr);
}
// Row r holds the letter 'A' + r - 1 in attribute r, so a scroll shows where each row went.
void FillRows(int rows)
{
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= 80; ++c) {
            // The letters repeat after 26 rows: row 26 is 'Z' and row 27 is 'A' again. The
            // attribute still tells such rows apart.
            Poke(r, c, static_cast<uint8_t>('A' + (r - 1) % 26), static_cast<uint8_t>(r));
        }
    }
}

class PipeWriterTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        PipeInit();
    }
};

// One string written from row 3, column 5. attrs needs one entry for each character of shown, as
// the check indexes both together.
struct Case {
    const char* name;
    const char* input;
    uint8_t startAttr;
    const char* shown;           // the cells written from row 3, column 5 on
    std::vector<uint8_t> attrs;  // their attributes
    uint8_t endAttr;
    int endColumn;  // on row 3
};

TEST_F(PipeWriterTest, ElementsOfAPipeCodedString)
{
    // A code is a bar and two characters, each a hex digit or #, which keeps that half of the
    // attribute: |#E on 9F gives 9E. Codes take no cell, and the last one before a glyph wins. A
    // failed code is printed as it stands, but a bar inside it starts afresh: |0|1Fa prints |0 in
    // 07, then a in 1F. In ab|1E\bc the backspace blanks the b at column 6 in 1E, and c takes its
    // place, leaving the cursor at column 7.
    const Case cases[] = {
        {                          "bright white",
         "|0Fhelp  ", 0x07,
         "help  ", {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F},
         0x0F, 11                                                                                                          },
        {       "code overridden before printing",
         "|00|03f1|07: ", 0x07,
         "f1: ",             {0x03, 0x03, 0x07, 0x07},
         0x07,  9                                                                                                          },
        {                     "small hex letters",     "|f0x", 0x07,    "x",                               {0xF0}, 0xF0,  6},
        {                   "capital hex letters",     "|F0x", 0x07,    "x",                               {0xF0}, 0xF0,  6},
        {                  "## keeps both halves",     "|##x", 0x1E,    "x",                               {0x1E}, 0x1E,  6},
        {         "#E keeps background and blink",     "|#Ex", 0x9F,    "x",                               {0x9E}, 0x9E,  6},
        {                 "7# keeps the low half",     "|7#x", 0x1F,    "x",                               {0x7F}, 0x7F,  6},
        {                         "G is no digit",     "|G1x", 0x07, "|G1x",             {0x07, 0x07, 0x07, 0x07}, 0x07,  9},
        {                     "colon is no digit",      "|:0", 0x07,  "|:0",                   {0x07, 0x07, 0x07}, 0x07,  8},
        {              "one character at the end",       "|x", 0x07,   "|x",                         {0x07, 0x07}, 0x07,  7},
        {                   "lone bar at the end",        "|", 0x07,    "|",                               {0x07}, 0x07,  6},
        {                "half a code at the end",      "a|0", 0x07,  "a|0",                   {0x07, 0x07, 0x07}, 0x07,  8},
        {                         "bar then code",    "||0Fa", 0x07,   "|a",                         {0x07, 0x0F}, 0x0F,  7},
        {"bar inside a failed code starts a code",
         "|0|1Fa", 0x07,
         "|0a",                   {0x07, 0x07, 0x1F},
         0x1F,  8                                                                                                          },
        {            "failed code keeps its case",      "|xy", 0x07,  "|xy",                   {0x07, 0x07, 0x07}, 0x07,  8},
        {        "other control bytes are glyphs",
         "\x01\x1B\x07", 0x07,
         "\x01\x1B\x07",                   {0x07, 0x07, 0x07},
         0x07,  8                                                                                                          },
        {          "backspace blanks in PipeAttr", "ab|1E\bc", 0x07,   "ac",                         {0x07, 0x1E}, 0x1E,  7},
        {        "no codes: the colour of before",       "ab", 0x4E,   "ab",                         {0x4E, 0x4E}, 0x4E,  7},
    };
    for (const Case& c : cases) {
        // PipeAttr would otherwise carry over from the case before.
        PipeInit();
        PipeAttr = c.startAttr;
        for (int col = 1; col <= 80; ++col) {
            // Neither the dot nor attribute 01 occurs in an expected result, so a cell left
            // unwritten or written by mistake stands out.
            Poke(3, col, '.', 0x01);
        }
        SetCursorRC(3, 5);
        PipeWrite(c.input);
        std::string shown(c.shown);
        for (size_t i = 0; i < shown.size(); ++i) {
            int col = 5 + static_cast<int>(i);
            EXPECT_EQ(CharAt(3, col), static_cast<uint8_t>(shown[i])) << c.name << ", cell " << i;
            EXPECT_EQ(AttrAt(3, col), c.attrs[i]) << c.name << ", cell " << i;
        }
        // The first cell after the text must still hold its dot, which catches codes that leak
        // glyphs.
        int after = 5 + static_cast<int>(shown.size());
        EXPECT_EQ(CharAt(3, after), '.') << c.name << ": written past the text";
        EXPECT_EQ(CharAt(3, 4), '.') << c.name << ": written before the text";
        EXPECT_EQ(PipeAttr, c.endAttr) << c.name;
        EXPECT_EQ(CursorRow(), 3) << c.name;
        EXPECT_EQ(CursorCol(), c.endColumn) << c.name;
    }
}

TEST_F(PipeWriterTest, LineFeedCodeInAnyCaseStartsTheNextRow)
{
    for (const char* text : {"a|LFb", "a|lFb", "a|lfb"}) {
        SetCursorRC(3, 5);
        PipeWrite(text);
        EXPECT_EQ(CharAt(3, 5), 'a') << text;
        // The code also returns to column 1, unlike the line feed byte in the next test.
        EXPECT_EQ(CharAt(4, 1), 'b') << text;
        EXPECT_EQ(CursorRow(), 4) << text;
        EXPECT_EQ(CursorCol(), 2) << text;
    }
}

TEST_F(PipeWriterTest, LineFeedByteKeepsTheColumnCarriageReturnGoesToColumn1)
{
    SetCursorRC(3, 5);
    // a goes to row 3, column 5 and leaves the cursor at 6. The line feed moves to row 4, still
    // column 6, for b; the carriage return goes back to column 1 for c.
    PipeWrite("a\nb\rc");
    EXPECT_EQ(CharAt(3, 5), 'a');
    EXPECT_EQ(CharAt(4, 6), 'b');
    EXPECT_EQ(CharAt(4, 1), 'c');
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_EQ(CursorCol(), 2);
}

TEST_F(PipeWriterTest, ClearCodeBlanksTheWholeBufferButKeepsTheOutputPosition)
{
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 and never reach 0x10000.
    for (uint32_t at = 0; at < 0x10000; at += 2) {
        pc::MemWriteWord(pc::kColourTextSegment, static_cast<uint16_t>(at), 0x4F58);
    }
    PipeAttr = 0x1F;
    SetCursorRC(3, 5);
    // a and b take columns 5 and 6 and are then cleared. c still lands on column 7, the only cell
    // that may differ from a blank.
    PipeWrite("ab|csc");
    for (int row = 1; row <= 50; ++row) {
        for (int col = 1; col <= 80; ++col) {
            if (row == 3 && col == 7) {
                continue;
            }
            // The clear uses 07, not the 1F in PipeAttr: 0720 is a space (20) with attribute 07.
            ASSERT_EQ(pc::MemReadWord(pc::kColourTextSegment, CellAt(row, col)), 0x0720)
                << "row " << row << " column " << col;
        }
    }
    EXPECT_EQ(CharAt(3, 7), 'c');
    EXPECT_EQ(AttrAt(3, 7), 0x1F);
    // 80 x 50 cells of two bytes end at offset 8000, so this is the first word past them.
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 8000), 0x4F58) << "cleared past 80 x 50";
    EXPECT_EQ(PipeAttr, 0x1F);
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(CursorCol(), 8);
}

TEST_F(PipeWriterTest, WriteLnOnRow25ScrollsRows1To25Only)
{
    pc::Registers font;
    font.ax = 0x1112;  // 50 rows: rows 26 to 50 are on screen and must not move
    pc::Interrupt(0x10, font);
    FillRows(50);
    PipeAttr = 0x1E;
    SetCursorRC(25, 1);
    // z is written on row 25 and the line end then scrolls it up to row 24.
    PipeWriteLn("z");
    for (int row = 1; row <= 23; ++row) {
        // Each row now holds the letter of the row below: row 1 shows 'B', which is 'A' + 1.
        EXPECT_EQ(CharAt(row, 40), 'A' + row % 26) << "row " << row;
    }
    EXPECT_EQ(CharAt(24, 1), 'z');
    // Only column 1 was overwritten, so the rest of the old row 25 keeps its 'Y'.
    EXPECT_EQ(CharAt(24, 2), 'A' + 24);
    EXPECT_EQ(CharAt(25, 1), ' ');
    EXPECT_EQ(AttrAt(25, 80), 0x1E) << "the new bottom line is blank in PipeAttr";
    for (int row = 26; row <= 50; ++row) {
        EXPECT_EQ(CharAt(row, 40), 'A' + (row - 1) % 26) << "row " << row;
    }
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(PipeWriterTest, GlyphOnColumn80OfRow25ScrollsAndStaysThere)
{
    FillRows(25);
    SetCursorRC(25, 80);
    // Each glyph is written on row 25 and scrolled up at once, while the cursor stays on column
    // 80. x therefore moves twice, to row 23, and y once, to row 24. Row 22 gets the old row 24.
    PipeWrite("xy");
    EXPECT_EQ(CharAt(23, 80), 'x');
    EXPECT_EQ(CharAt(24, 80), 'y');
    EXPECT_EQ(CharAt(25, 80), ' ');
    EXPECT_EQ(CharAt(22, 80), 'A' + 23);
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorCol(), 80);
}

TEST_F(PipeWriterTest, BackspaceAtTheTopLeftDoesNothing)
{
    // PipeAttr is 07 here, so blanking this cell would change both its character and its
    // attribute.
    Poke(1, 1, 'q', 0x4E);
    SetCursorRC(1, 1);
    PipeWrite("\b");
    EXPECT_EQ(CharAt(1, 1), 'q');
    EXPECT_EQ(AttrAt(1, 1), 0x4E);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(PipeWriterTest, BackspaceFromColumn1BlanksColumn80OfTheRowAbove)
{
    Poke(1, 80, 'q', 0x4E);
    PipeAttr = 0x1F;
    SetCursorRC(2, 1);
    PipeWrite("\b");
    EXPECT_EQ(CharAt(1, 80), ' ');
    EXPECT_EQ(AttrAt(1, 80), 0x1F);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorCol(), 80);
}

TEST_F(PipeWriterTest, TextRunsFromColumn80IntoTheNextRow)
{
    SetCursorRC(3, 80);
    PipeWrite("ab");
    EXPECT_EQ(CharAt(3, 80), 'a');
    EXPECT_EQ(CharAt(4, 1), 'b');
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_EQ(CursorCol(), 2);
}

TEST_F(PipeWriterTest, EmptyStrings)
{
    SetCursorRC(5, 7);
    PipeWrite("");
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorCol(), 7);
    PipeWriteLn("");
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(PipeWriterTest, ColourCarriesOverToTheNextCallUntilInit)
{
    SetCursorRC(1, 1);
    PipeWrite("|1Ea");
    // This string has no code, so its colour can only come from the call before.
    PipeWrite("b");
    EXPECT_EQ(AttrAt(1, 2), 0x1E);
    PipeInit();
    EXPECT_EQ(PipeAttr, 0x07);
}

TEST_F(PipeWriterTest, StartsAtTheHardwareCursorEachCall)
{
    SetCursorRC(2, 2);
    PipeWrite("a");
    // Moving the cursor between the calls shows that the second does not go on from where the
    // first ended.
    SetCursorRC(10, 30);
    PipeWrite("b");
    EXPECT_EQ(CharAt(2, 2), 'a');
    EXPECT_EQ(CharAt(10, 30), 'b');
    // PipeOffset is left on the cell after the last glyph.
    EXPECT_EQ(PipeOffset, CellAt(10, 31));
}

}  // namespace
