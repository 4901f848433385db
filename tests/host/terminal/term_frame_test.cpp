/*
 * Frames are built from text-mode snapshots and checked for their cells, rows and cursor. The
 * builder resolves each attribute into two colours, turns invisible glyphs into spaces, applies
 * the blink phase and fits the rows to the terminal, and the cursor has to follow that choice of
 * rows. Build makes a new frame on each call, so tests can set two results from one snapshot side
 * by side. Character and attribute bytes alternate in the snapshot's text.
 */
#include "host/terminal/term_frame.h"
#include "test_snapshot.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace host::terminal {
namespace {

using testing::PutText;
using testing::StandardSnapshot;

// Colours in the default mode are 24-bit values with red in the top byte; these three belong to
// attribute colours 15, 1 and 7.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue  = 0x0000AA;
constexpr uint32_t kGrey  = 0xAAAAAA;

std::unique_ptr<Frame> Build(const Snapshot& s, bool blinkOn = true, FrameOptions o = {})
{
    auto f = std::make_unique<Frame>();
    FrameBuild(s, blinkOn, o, *f);
    return f;
}

TEST(TermFrame, EveryCellCarriesItsForegroundAndBackground)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 0, 0, "A", 0x1F);
    // Column n has its character at byte 2n and its attribute at 2n + 1, so bytes 2 and 3 are
    // column 1.
    s.text[2] = 0x00;  // NUL, FFh and a glyph in its own background are blank too
    s.text[3] = 0x1E;
    s.text[4] = 0xFF;
    s.text[5] = 0x14;
    s.text[6] = 'x';
    s.text[7] = 0x11;
    s.text[8] = 0xDB;  // a full block over a background of its own
    s.text[9] = 0x47;
    auto f    = Build(s);
    EXPECT_EQ(f->At(0, 0), (Cell{'A', kWhite, kBlue}));
    // A blank keeps its own foreground, though nobody can see it, and cell equality compares it.
    EXPECT_EQ(f->At(0, 1), (Cell{' ', 0xFFFF55, kBlue}));
    EXPECT_EQ(f->At(0, 2), (Cell{' ', 0xAA0000, kBlue}));
    EXPECT_EQ(f->At(0, 3), (Cell{' ', kBlue, kBlue}));
    // The block covers the red completely, yet the frame still records it as the background.
    EXPECT_EQ(f->At(0, 4), (Cell{0xDB, kGrey, 0xAA0000}));
    EXPECT_EQ(f->At(0, 5), (Cell{' ', kGrey, 0}));
    FrameOptions ascii;
    ascii.blockAsSpace = true;  // an ASCII terminal shows it as a space in its colour
    EXPECT_EQ(Build(s, true, ascii)->At(0, 4), (Cell{' ', kGrey, kGrey}));
}

// A terminal one row short of 25 leaves one row out; which one decides what
// the user still sees.
TEST(TermFrame, OneRowShortLeavesOutABlankRowElseABar)
{
    struct Case {
        const char* name;
        // A 'b' row stays as the standard snapshot has it. A '2' row has no glyphs at all but
        // still shows something: 40 grey columns beside black ones.
        const char* rows;  // per row: t text, k blinking text, 2 two colours, b one colour
        int cursorRow;     // -1: no cursor
        int leftOut;
    };
    // In the first case rows 4 and 6 are both plain and row 4 goes. With the cursor on row 4 the
    // choice falls to row 6.
    const Case cases[] = {
        {           "the first one-colour row", "tk2tbtbtttttttttttttttttt", -1,  4},
        {               "not the cursor's row", "tt2tbtbtttttttttttttttttt",  4,  6},
        {    "blocks and spaces of one colour", "tttttttttt2tttttttttttttt", -1, 10},
        {                  "none blank: row 1", "tt2tttttttttttttttttttttt", -1,  0},
        {"none blank, cursor on row 1: row 25", "tt2tttttttttttttttttttttt",  0, 24},
    };
    for (const Case& c : cases) {
        Snapshot s = StandardSnapshot();
        for (int row = 0; row < 25; ++row) {
            switch (c.rows[row]) {
            case 't': PutText(s, row, 0, "row " + std::to_string(row), 0x1F); break;
            case 'k': PutText(s, row, 0, "blinking", 0x8E); break;
            case '2': PutText(s, row, 0, std::string(40, ' '), 0x70); break;
            default: break;
            }
        }
        // The case is recognised by its name, so renaming it would leave row 10 in two colours and
        // the expected result would no longer hold. Red blocks on black and red spaces have
        // different bytes but look like one red bar.
        if (std::string(c.name).find("blocks") != std::string::npos) {
            PutText(s, 10, 0, std::string(40, '\xdb'), 0x04);  // red blocks on black,
            PutText(s, 10, 40, std::string(40, ' '), 0x40);    // then red spaces
        }
        if (c.cursorRow >= 0) {
            s.cursorEnabled = true;
            s.cursorStart   = 14;
            s.cursorEnd     = 15;
            s.cursorAddress = static_cast<uint16_t>(c.cursorRow * 80 + 3);
        }
        FrameOptions o;
        o.maxRows = 24;
        auto f    = Build(s, true, o);
        // The same snapshot without a row limit serves as the reference for the shortened frame.
        auto all  = Build(s);
        ASSERT_EQ(f->rows, 24) << c.name;
        EXPECT_EQ(f->leftOut, c.leftOut) << c.name;
        // The rows after the one left out move up by one; the cursor with them.
        for (int row = 0; row < 24; ++row) {
            // With row 4 left out, frame row 3 comes from row 3 and frame row 4 from row 5.
            int from = row < c.leftOut ? row : row + 1;
            for (int col = 0; col < kColumns; ++col) {
                ASSERT_EQ(f->At(row, col), all->At(from, col)) << c.name << " row " << row;
            }
        }
        // Neither blink's hidden phase nor a fade to black moves it.
        Snapshot dark = s;
        // With the entire DAC black each row looks plain, and in the hidden phase so does the
        // blinking one. The answer can stay the same only if the choice does not rest on the
        // colours and glyphs shown at the moment; otherwise the picture would jump during a fade
        // or with each blink.
        dark.dac.fill(0);
        EXPECT_EQ(Build(dark, false, o)->leftOut, c.leftOut) << c.name << ", dark";
        if (c.cursorRow >= 0) {
            EXPECT_TRUE(f->cursorVisible) << c.name;
            EXPECT_EQ(f->cursorRow, c.cursorRow < c.leftOut ? c.cursorRow : c.cursorRow - 1)
                << c.name;
        }
    }
}

TEST(TermFrame, FewerRowsShowTheTopRows)
{
    Snapshot s = StandardSnapshot();
    s.rows     = 50;
    PutText(s, 0, 0, "first", 0x1F);
    FrameOptions o;
    o.maxRows = 49;  // 50 rows one short: from the top, none left out
    auto f    = Build(s, true, o);
    EXPECT_EQ(f->rows, 49);
    // -1 means that no row was taken out of the middle; the 50-row picture just loses its last
    // row.
    EXPECT_EQ(f->leftOut, -1);
    EXPECT_EQ(f->At(0, 0).ch, 'f');
}

TEST(TermFrame, BlinkAsTheVga)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 0, 0, "B", 0x9F);  // blinking white on blue
    auto on  = Build(s, true);
    auto off = Build(s, false);
    EXPECT_EQ(on->At(0, 0), (Cell{'B', kWhite, kBlue}));
    // The hidden phase replaces the glyph with a space and keeps both colours, so the blue
    // background does not flicker.
    EXPECT_EQ(off->At(0, 0), (Cell{' ', kWhite, kBlue}));
    EXPECT_TRUE(on->blinks);
    // Blinking disabled: bit 7 is a bright background instead.
    s.blinkEnabled = false;
    // The phase is still "off" here, but with blinking disabled it must not hide the letter.
    // Attribute 9Fh now reads as background 9, bright blue.
    auto bright    = Build(s, false);
    EXPECT_EQ(bright->At(0, 0), (Cell{'B', kWhite, 0x5555FF}));
    EXPECT_FALSE(bright->blinks);
    // 16 frames on, 16 off.
    EXPECT_TRUE(FrameBlinkOn(0));
    EXPECT_TRUE(FrameBlinkOn(15));
    EXPECT_FALSE(FrameBlinkOn(16));
    EXPECT_FALSE(FrameBlinkOn(31));
    EXPECT_TRUE(FrameBlinkOn(32));
}

TEST(TermFrame, CursorFromTheCrtc)
{
    struct Case {
        const char* name;
        bool enabled;
        // Scan lines within a cell of 16, so 15 is the last and a start of 20 never appears.
        uint8_t start, end;
        // Both addresses count cells. 90 with a display start of 80 is offset 10, so row 0, column
        // 10. 25 * 80 is the first cell past the screen, and address 0 with start 80 lies before
        // it and must not wrap round to a valid position.
        uint16_t address, displayStart;
        bool visible;
        int row, col;
        CursorShape shape;
    };
    const Case cases[] = {
        {      "underline at 3,5",  true, 14, 15, 3 * 80 + 5,  0,  true, 3,  5, CursorShape::CursorUnderline},
        {                 "block",  true,  0, 15,          0,  0,  true, 0,  0,     CursorShape::CursorBlock},
        {              "disabled", false, 14, 15,          0,  0, false, 0,  0, CursorShape::CursorUnderline},
        {       "start after end",  true,  8,  2,          0,  0, false, 0,  0, CursorShape::CursorUnderline},
        { "start beyond the cell",  true, 20, 31,          0,  0, false, 0,  0, CursorShape::CursorUnderline},
        {      "below the screen",  true, 14, 15,    25 * 80,  0, false, 0,  0, CursorShape::CursorUnderline},
        {"counted from the start",  true, 14, 15,         90, 80,  true, 0, 10, CursorShape::CursorUnderline},
        {       "above the start",  true, 14, 15,          0, 80, false, 0,  0, CursorShape::CursorUnderline},
    };
    for (const Case& c : cases) {
        Snapshot s      = StandardSnapshot();
        s.cursorEnabled = c.enabled;
        s.cursorStart   = c.start;
        s.cursorEnd     = c.end;
        s.cursorAddress = c.address;
        s.startAddress  = c.displayStart;
        auto f          = Build(s);
        EXPECT_EQ(f->cursorVisible, c.visible) << c.name;
        // Row, column and shape are compared only for a visible cursor; in the other cases the
        // table's values are fillers.
        if (c.visible) {
            EXPECT_EQ(f->cursorRow, c.row) << c.name;
            EXPECT_EQ(f->cursorCol, c.col) << c.name;
            EXPECT_EQ(f->cursorShape, c.shape) << c.name;
        }
    }
}

TEST(TermFrame, FiftyRowsShowAsManyAsFit)
{
    Snapshot s = StandardSnapshot(50);
    PutText(s, 0, 0, "top", 0x07);
    FrameOptions o;
    o.maxRows = 30;
    auto f    = Build(s, true, o);
    EXPECT_EQ(f->rows, 30);
    EXPECT_EQ(f->At(0, 0).ch, 't');
    o.maxRows = 60;
    // The terminal's limit only ever shortens the picture: 60 rows of room still give 50.
    EXPECT_EQ(Build(s, true, o)->rows, 50);
}

}  // namespace
}  // namespace host::terminal
