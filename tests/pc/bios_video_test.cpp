/*
 * Calls the video services through interrupt 10h and checks what they leave behind in text memory,
 * the BIOS data area, the VGA registers and the display state built from them. The Video helper
 * hands back the registers after the call, so a query can be tested in one expression. Several
 * tests set no mode and rely on the fixture starting in 80-column colour text. Where a mode set
 * must undo something, the test changes it first and then sets mode 3.
 */
#include "pc/bios_video.h"
#include "pc/bios_video_internal.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga_attribute.h"
#include "pc/vga_crtc.h"
#include "pc/vga_sequencer.h"
#include "pc_test.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

pc::Registers Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    pc::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::Interrupt(0x10, r);
    return r;
}

// A cell is two bytes, the character low and the attribute high. Row 24, column 0 is at 24 * 80 *
// 2 = 3840.
uint16_t Cell(int row, int col)  // 0-based
{
    return pc::MemReadWord(pc::kColourTextSegment, static_cast<uint16_t>((row * 80 + col) * 2));
}

// Writes the row number as the character in attribute 07h, so a cell tells which row it came from:
// row 33 holds 0721h. The mask keeps the number out of the attribute byte.
void FillRows(int rows)
{
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < 80; ++col) {
            pc::MemWriteWord(pc::kColourTextSegment, static_cast<uint16_t>((row * 80 + col) * 2),
                             static_cast<uint16_t>(0x0700 | (row & 0xFF)));
        }
    }
}

class BiosVideoTest : public PcTest {};

TEST_F(BiosVideoTest, Mode3Is80x25ColourTextWithTheSixteenLineFont)
{
    // Marks one word below and one above 8000h, where the 32 KiB end, to show how far the mode set
    // clears.
    pc::MemWriteWord(pc::kColourTextSegment, 0x7000, 0x1234);
    pc::MemWriteWord(pc::kColourTextSegment, 0x9000, 0x1234);
    Video(0x0003);
    EXPECT_EQ(pc::MemReadByte(pc::kBdaSegment, pc::kBdaVideoMode), 3);
    EXPECT_EQ(pc::MemReadWord(pc::kBdaSegment, pc::kBdaColumns), 80);
    EXPECT_EQ(pc::MemReadByte(pc::kBdaSegment, pc::kBdaLastRow), 24);
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 0x7000), 0x0720) << "cleared";
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 0x9000), 0x1234)
        << "the text modes' 32 KiB only";
    pc::MemWriteWord(pc::kColourTextSegment, 0x7000, 0x1234);
    Video(0x0083);  // bit 7: keep the memory
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 0x7000), 0x1234);
    EXPECT_EQ(Display().rows, 25);
    EXPECT_EQ(Display().charHeight, 16);
    // The keep-memory bit is not part of the mode reported: after 83h this still gives 3.
    EXPECT_EQ(Video(0x0F00).al(), 3);
}

TEST_F(BiosVideoTest, The8x8FontGivesFiftyRows)
{
    Video(0x0003);
    Video(0x1112);
    // The low five bits hold the character height less one, so 7 means 8 lines. The 400 lines of
    // the screen then make 50 rows, and the data area keeps the last row's number, 49.
    EXPECT_EQ(pc::CrtcRegister(pc::kCrtcMaxScanLine) & 0x1F, 7);
    EXPECT_EQ(pc::MemReadByte(pc::kBdaSegment, pc::kBdaLastRow), 49);
    EXPECT_EQ(Display().rows, 50);
    EXPECT_EQ(Display().charHeight, 8);
    Video(0x0003);
    EXPECT_EQ(Display().rows, 25) << "a mode set brings back the 16-line font";
}

TEST_F(BiosVideoTest, CursorShapeHidesShowsAndScalesToTheFont)
{
    // CH is the first line of the cursor and CL the last; bit 5 of CH, the 20h here, hides it.
    Video(0x0100, 0, 0x2000);
    EXPECT_FALSE(Display().cursorEnabled);
    Video(0x0100, 0, 0x0607);
    EXPECT_TRUE(Display().cursorEnabled);
    EXPECT_EQ(Display().cursorStart, 13) << "the underline of a 16-line cell";
    EXPECT_EQ(Display().cursorEnd, 14);
    EXPECT_EQ(Video(0x0300).cx, 0x0607) << "the BIOS reports the shape as asked";
    Video(0x1112);
    Video(0x0100, 0, 0x0607);
    EXPECT_EQ(Display().cursorStart, 6);
    EXPECT_EQ(Display().cursorEnd, 7);
}

TEST_F(BiosVideoTest, ScaleCursorTable)
{
    struct Case {
        uint8_t start, end, height;
        uint16_t lines;
    };
    // Shapes are given for an 8-line cell, and the result packs the first line high and the last
    // line low. In 16 lines, 4-7 becomes 8-14 and 0-3 becomes 0-7, while 6-7 becomes 13-14 to stay
    // a thin underline. A shape already beyond 8 lines, 13-14, passes unchanged.
    const Case cases[] = {
        { 6,  7, 16, 0x0D0E},
        { 6,  7,  8, 0x0607},
        { 0,  7, 16, 0x000E},
        { 4,  7, 16, 0x080E},
        { 0,  3, 16, 0x0007},
        {13, 14, 16, 0x0D0E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::VideoScaleCursor(c.start, c.end, c.height), c.lines)
            << int(c.start) << "-" << int(c.end) << " in " << int(c.height);
    }
}

TEST_F(BiosVideoTest, CursorPositionGoesToTheBiosDataAreaAndTheCrtc)
{
    Video(0x0200, 0, 0, 0x0409);  // row 4, column 9
    EXPECT_EQ(pc::MemReadWord(pc::kBdaSegment, pc::kBdaCursorPage0), 0x0409);
    // The address counts cells, not bytes: 4 * 80 + 9 = 329.
    EXPECT_EQ(Display().cursorAddress, 4 * 80 + 9);
    EXPECT_EQ(Video(0x0300).dx, 0x0409);
}

TEST_F(BiosVideoTest, ScrollsMoveAnyWindowOfTheBufferAndBlankInTheFillAttribute)
{
    struct Case {
        const char* name;
        uint16_t ax;
        uint8_t top, bottom;
        int expectRow0, expectBottom;  // new content of the top and bottom rows
    };
    // Cells hold their row number; -1 is a blank in attribute 1Eh.
    const Case cases[] = {
        {  "help screen rows 1-75 up", 0x0601,   0,  74,   1, -1},
        {            "rows 1-75 down", 0x0701,   0,  74,  -1, 73},
        {      "below row 25 up by 3", 0x0603,  30, 200,  33, -1},
        {           "clear with AL 0", 0x0600,  10,  40,  -1, -1},
        {"more lines than the window", 0x0650,   0,   9,  -1, -1},
        {             "up to row 256", 0x0601, 100, 255, 101, -1},
    };
    for (const Case& c : cases) {
        // The previous case moved and blanked rows, so the row numbers are written afresh.
        FillRows(256);
        // BH is the fill attribute, CX the top left corner and DX the bottom right, each with the
        // row in the high byte; column 79 makes the window full width.
        Video(c.ax, 0x1E00, static_cast<uint16_t>(c.top << 8),
              static_cast<uint16_t>(c.bottom << 8 | 79));
        auto expect = [&](int row, int v) {
            uint16_t cell = Cell(row, 40);
            if (v < 0) {
                EXPECT_EQ(cell, 0x1E20) << c.name << ", row " << row;
            } else {
                EXPECT_EQ(cell, 0x0700 | v) << c.name << ", row " << row;
            }
        };
        expect(c.top, c.expectRow0);
        expect(c.bottom, c.expectBottom);
        if (c.top > 0) {
            expect(c.top - 1, c.top - 1);  // rows outside are untouched
        }
        // Row 255 is the last one filled, so there is no known content below it to compare.
        if (c.bottom < 255) {
            expect(c.bottom + 1, c.bottom + 1);
        }
    }
}

TEST_F(BiosVideoTest, ScrollKeepsToTheWindowsColumns)
{
    FillRows(25);
    Video(0x0601, 0x0700, 0x0005, 0x180A);  // columns 5-10 of rows 0-24
    // Row 1's content has moved up inside the window, while columns 4 and 11, just outside it,
    // still hold row 0.
    EXPECT_EQ(Cell(0, 5), 0x0701);
    EXPECT_EQ(Cell(0, 4), 0x0700);
    EXPECT_EQ(Cell(0, 11), 0x0700);
    EXPECT_EQ(Cell(24, 10), 0x0720);
}

TEST_F(BiosVideoTest, PaletteRegisterReadGivesTheTextModeMapping)
{
    // Colour 6 breaks the run with 14h, the EGA's brown, and the bright colours 8-15 sit at
    // 38h-3Fh. Reading register numbers back unchanged would fail here.
    const uint8_t expected[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(Video(0x1007, static_cast<uint16_t>(c)).bh(), expected[c]) << "colour " << c;
    }
}

// 1003h sets what attribute bit 7 means in the attribute controller's mode
// control register; a mode set gives back blinking and the 9-dot clock.
TEST_F(BiosVideoTest, BlinkOrIntensityAndTheModeSetResetsBothWidthAndBlink)
{
    Video(0x1003, 0x0000);
    EXPECT_FALSE(Display().blinkEnabled);
    // Bit 3 selects blinking and bit 2 the ninth column of line-drawing characters. They share a
    // register, so changing the first must not disturb the second.
    EXPECT_EQ(pc::AttrRegister(pc::kAttrModeControl) & 0x08, 0);
    EXPECT_EQ(pc::AttrRegister(pc::kAttrModeControl) & 0x04, 0x04) << "the ninth column stays";
    Video(0x1003, 0x0001);
    EXPECT_TRUE(Display().blinkEnabled);

    Video(0x1003, 0x0000);
    // The low byte picks sequencer register 1 and the high byte sets its bit 0, which selects
    // 8-dot characters. The assertion below makes sure there is a change for the mode set to undo.
    pc::PortOutWord(pc::kPortSequencerIndex, 0x0101);
    ASSERT_EQ(Display().dotWidth, 8);
    Video(0x0003);
    EXPECT_TRUE(Display().blinkEnabled);
    EXPECT_EQ(Display().dotWidth, 9);
    EXPECT_EQ(pc::SeqRegister(pc::kSeqClockingMode), 0x00);
}

TEST_F(BiosVideoTest, TeletypeWritesAdvancesAndScrollsAtTheBottom)
{
    Video(0x0200, 0, 0, 0x1800);  // last row
    for (char ch : std::string("AB\r\nC")) {
        // The inner cast stops a character above 7Fh from being sign-extended into AH, which holds
        // the function number.
        Video(static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(ch)));
    }
    // AB is written on row 24, the carriage return goes back to column 0, and the line feed on the
    // last row scrolls AB up to row 23. C then lands at row 24, column 0, leaving the cursor at
    // column 1.
    EXPECT_EQ(Cell(23, 0) & 0xFF, 'A') << "the line moved up";
    EXPECT_EQ(Cell(23, 1) & 0xFF, 'B');
    EXPECT_EQ(Cell(24, 0) & 0xFF, 'C');
    EXPECT_EQ(Video(0x0300).dx, 0x1801);
}

}  // namespace
