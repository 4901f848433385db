/*
 * Checks the screen, cursor, keyboard and waiting routines against what the emulated PC shows:
 * text memory, the BIOS cursor data, the key queue, the clock and the frame count. Key tests queue
 * BIOS key words and read them inside Run, which must return 0 before the results count. The
 * set-up runs PipeInit because window scrolls fill with the global PipeAttr.
 */
#include "pc/bios_data.h"
#include "pc/key_codes.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc_test.h"
#include "text_cells.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"

#include <gtest/gtest.h>

namespace {

// A BIOS key word has the scan code in its high byte and the character in its low byte.
constexpr uint16_t kKeyWordA = pc::KeyWord(pc::kUsScanOfAscii['a'], 'a');

class PrimitivesTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        PipeInit();
    }
    uint16_t CursorShape()
    {
        // Function 03h returns the cursor shape in CX, the start line in CH and the end line in
        // CL.
        return Int(0x10,
                   [] {
                       pc::Registers r;
                       r.ax = 0x0300;
                       return r;
                   }())
            .cx;
    }
};

TEST_F(PrimitivesTest, ClearTextScreenBlanks4000CellsOn07WhateverPipeAttr)
{
    for (uint32_t at = 0; at < 0x10000; at += 2) {
        pc::MemWriteWord(pc::kColourTextSegment, static_cast<uint16_t>(at), 0x4F58);
    }
    // Different from 07, so a clear that took its colour from PipeAttr would fail.
    PipeAttr = 0x1F;
    SetCursorRC(10, 10);
    ClearTextScreen();
    for (uint16_t at = 0; at < 8000; at += 2) {
        ASSERT_EQ(pc::MemReadWord(pc::kColourTextSegment, at), 0x0720) << "offset " << at;
    }
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 8000), 0x4F58);
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorCol(), 1);
}

TEST_F(PrimitivesTest, CursorPlacementInBothArgumentOrders)
{
    SetCursorXY(10, 5);
    EXPECT_EQ(CursorCol(), 10);
    EXPECT_EQ(CursorRow(), 5);
    // Moves the cursor away, or the second call could pass on the position left by the first.
    SetCursorRC(1, 1);
    SetCursorRC(5, 10);
    EXPECT_EQ(CursorCol(), 10);
    EXPECT_EQ(CursorRow(), 5);
    // The BIOS sees 0-based values on page 0.
    uint8_t column = pc::MemReadByte(pc::kBdaSegment, pc::kBdaCursorPage0);
    // The BIOS keeps the column in the low byte and the row in the high byte, each one less than
    // here: column 10 is 9, row 5 is 4.
    uint8_t row    = pc::MemReadByte(pc::kBdaSegment, pc::kBdaCursorPage0 + 1);
    EXPECT_EQ(column, 9);
    EXPECT_EQ(row, 4);
}

TEST_F(PrimitivesTest, ShowCursorBringsBackTheUnderlineNotThePreviousShape)
{
    pc::Registers block;
    block.ax = 0x0100;
    block.cx = 0x000D;  // a full block
    Int(0x10, block);
    HideCursor();
    // Bit 5 of the start line switches the cursor off.
    EXPECT_EQ(CursorShape(), 0x2000);
    ShowCursor();
    EXPECT_EQ(CursorShape(), 0x0607);
}

TEST_F(PrimitivesTest, ScrollWindowUpOverRows1To25FillsWithPipeAttr)
{
    // Five rows more than the window, to show that the scroll stops at row 25.
    FillRows(30);
    PipeAttr = 0x1E;
    // The arguments are the top row, left column, bottom row and right column.
    ScrollWindowUp(1, 1, 25, 80);
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(WordAt(row, 1), RowWord(row + 1)) << "row " << row;
        EXPECT_EQ(WordAt(row, 80), RowWord(row + 1)) << "row " << row;
    }
    for (int col = 1; col <= 80; ++col) {
        // Attribute 1E with a space, 20.
        ASSERT_EQ(WordAt(25, col), 0x1E20) << "column " << col;
    }
    for (int row = 26; row <= 30; ++row) {
        EXPECT_EQ(WordAt(row, 40), RowWord(row)) << "row " << row;
    }
}

TEST_F(PrimitivesTest, ScrollWindowDownMovesOnlyTheWindow)
{
    FillRows(10);
    PipeAttr = 0x4F;
    // Covers rows 3 to 6, columns 10 to 20. Row 3 becomes blank, rows 4 to 6 take the old rows 3
    // to 5, and the old row 6 is lost inside the window.
    ScrollWindowDown(3, 10, 6, 20);
    EXPECT_EQ(WordAt(3, 10), 0x4F20);
    EXPECT_EQ(WordAt(3, 20), 0x4F20);
    EXPECT_EQ(WordAt(4, 15), RowWord(3));
    EXPECT_EQ(WordAt(6, 20), RowWord(5));
    EXPECT_EQ(WordAt(3, 9), RowWord(3)) << "left of the window";
    EXPECT_EQ(WordAt(3, 21), RowWord(3)) << "right of the window";
    EXPECT_EQ(WordAt(7, 15), RowWord(7)) << "below the window";
}

TEST_F(PrimitivesTest, ReadKeyCodeGivesTheCharacterOrTheScanCodeTimes256)
{
    struct Case {
        const char* name;
        uint16_t bios;
        // A key with a character loses its scan code, so Esc gives 001B. One whose low byte is 0
        // keeps the whole word, so F1 gives 3B00.
        uint16_t code;
    };
    const Case cases[] = {
        {  "Esc",   pc::kKeyWordEsc, 0x001B},
        {"Enter", pc::kKeyWordEnter, 0x000D},
        {   "F1",    pc::kKeyWordF1, 0x3B00},
        {   "Up",    pc::kKeyWordUp, 0x4800},
        { "PgDn",  pc::kKeyWordPgDn, 0x5100},
        {    "a",         kKeyWordA, 0x0061},
    };
    for (const Case& c : cases) {
        QueueKey(c.bios);
        uint16_t got = 0;
        ASSERT_EQ(Run([&] { got = ReadKeyCode(); }), 0) << c.name;
        EXPECT_EQ(got, c.code) << c.name;
    }
}

TEST_F(PrimitivesTest, ReadKeyByteSplitsAnExtendedKeyReadingTheKeyboardOnce)
{
    struct Case {
        const char* name;
        uint16_t bios;
        uint8_t first;
        uint8_t second;  // 0: no second byte
    };
    const Case cases[] = {
        {  "Esc",   pc::kKeyWordEsc, 0x1B,    0},
        {"Enter", pc::kKeyWordEnter, 0x0D,    0},
        {   "F1",    pc::kKeyWordF1,    0, 0x3B},
        {   "Up",    pc::kKeyWordUp,    0, 0x48},
        { "PgDn",  pc::kKeyWordPgDn,    0, 0x51},
    };
    for (const Case& c : cases) {
        // The queued a is a marker: if the second half of an extended key came from the keyboard,
        // it would be used up before next is read.
        QueueKeys({c.bios, kKeyWordA});
        uint8_t first = 0, second = 0, next = 0;
        ASSERT_EQ(Run([&] {
                      first = ReadKeyByte();
                      // Only extended keys give 0 first and then the scan code. A second read
                      // after Esc would already take the a.
                      if (c.second != 0) {
                          second = ReadKeyByte();
                      }
                      next = ReadKeyByte();
                  }),
                  0)
            << c.name;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
        EXPECT_EQ(next, 'a') << c.name << ": the second key was read too early";
    }
}

TEST_F(PrimitivesTest, KeyWaitingLeavesTheKey)
{
    // Each flag starts as the opposite of what is expected, so a missing assignment fails.
    bool before = true, waiting = false, after = true;
    uint16_t key = 0;
    ASSERT_EQ(Run([&] {
                  before = KeyWaiting();
                  // Queued inside Run because the first check needs an empty keyboard.
                  QueueKey(pc::kKeyWordF1);
                  waiting = KeyWaiting();
                  key     = ReadKeyCode();
                  after   = KeyWaiting();
              }),
              0);
    EXPECT_FALSE(before);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(key, 0x3B00);
    EXPECT_FALSE(after);
}

TEST_F(PrimitivesTest, WaitMsTakesThatManyMillisecondsOfTheClock)
{
    // Includes both ends of the 16-bit range; 65535 ms must come to exactly 65,535,000
    // microseconds.
    for (uint16_t ms : {uint16_t{0}, uint16_t{1}, uint16_t{1000}, uint16_t{65535}}) {
        uint64_t start = pc::PcNowUs();
        WaitMs(ms);
        EXPECT_EQ(pc::PcNowUs() - start, uint64_t{ms} * 1000) << ms << " ms";
    }
}

TEST_F(PrimitivesTest, WaitRetraceReturnsJustAfterARetraceOncePerFrame)
{
    // Lines up with a retrace first, so the 70 calls measured are whole frames.
    WaitRetrace();
    uint64_t frames = pc::PcFrames();
    uint64_t start  = pc::PcNowUs();
    for (int i = 1; i <= 70; ++i) {
        WaitRetrace();
        ASSERT_EQ(pc::PcFrames(), frames + static_cast<uint64_t>(i)) << "call " << i;
    }
    // 70 frames of a 70 Hz display: one second, to the microsecond.
    uint64_t elapsed = pc::PcNowUs() - start;
    // A frame is about 14285.71 microseconds, not a whole number, so rounding may shift the total
    // by one either way.
    EXPECT_GE(elapsed, 999999u);
    EXPECT_LE(elapsed, 1000001u);
}

}  // namespace
