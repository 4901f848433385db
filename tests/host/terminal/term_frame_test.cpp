#include "host/terminal/term_frame.h"
#include "test_snapshot.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace host::terminal {
namespace {

using testing::PutText;
using testing::StandardSnapshot;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue  = 0x0000AA;
constexpr uint32_t kGrey  = 0xAAAAAA;

std::unique_ptr<Frame> Build(const Snapshot& s, bool blinkOn = true, FrameOptions o = {})
{
    auto f = std::make_unique<Frame>();
    FrameBuild(s, blinkOn, o, *f);
    return f;
}

TEST(TermFrame, SnapshotStartsAtTheDisplayStartAndWrapsAt64K)
{
    std::vector<uint8_t> text(0x10000, 0);
    Display d;
    d.textMemory   = text.data();
    d.rows         = 25;
    d.startAddress = 0x7FF0;  // 16 cells before the end of the segment
    text[0xFFE0]   = 'A';
    text[0]        = 'B';
    text[1]        = 0x1F;
    Snapshot s;
    SnapshotTake(d, s);
    EXPECT_EQ(s.text[0], 'A');
    EXPECT_EQ(s.text[32], 'B');
    EXPECT_EQ(s.text[33], 0x1F);
    // Below the visible rows nothing is copied, so drawing there is no change.
    EXPECT_EQ(s.text[25 * 160], 0);
}

TEST(TermFrame, BlankCellsIgnoreTheirForeground)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 0, 0, "A", 0x1F);
    s.text[2] = 0x00;  // NUL, FFh and a glyph in its own background are blank too
    s.text[3] = 0x1E;
    s.text[4] = 0xFF;
    s.text[5] = 0x14;
    s.text[6] = 'x';
    s.text[7] = 0x11;
    auto f    = Build(s);
    EXPECT_EQ(f->At(0, 0), (Cell{'A', kWhite, kBlue}));
    for (int col = 1; col <= 3; ++col) {
        EXPECT_EQ(f->At(0, col), (Cell{' ', kAnyColour, kBlue})) << "column " << col;
    }
    EXPECT_EQ(f->At(0, 4), (Cell{' ', kAnyColour, 0}));
}

TEST(TermFrame, FullBlockIgnoresItsBackground)
{
    Snapshot s = StandardSnapshot();
    s.text[0]  = 0xDB;
    s.text[1]  = 0x47;
    EXPECT_EQ(Build(s)->At(0, 0), (Cell{0xDB, kGrey, kAnyColour}));
    FrameOptions ascii;
    ascii.blockAsSpace = true;  // an ASCII terminal shows it as a space in its colour
    EXPECT_EQ(Build(s, true, ascii)->At(0, 0), (Cell{' ', kAnyColour, kGrey}));
}

TEST(TermFrame, BlinkAsTheVga)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 0, 0, "B", 0x9F);  // blinking white on blue
    auto on  = Build(s, true);
    auto off = Build(s, false);
    EXPECT_EQ(on->At(0, 0), (Cell{'B', kWhite, kBlue}));
    EXPECT_EQ(off->At(0, 0), (Cell{' ', kAnyColour, kBlue}));
    EXPECT_TRUE(on->blinks);
    // Blinking disabled: bit 7 is a bright background instead.
    s.blinkEnabled = false;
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
        uint8_t start, end;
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
    EXPECT_EQ(Build(s, true, o)->rows, 50);
}

}  // namespace
}  // namespace host::terminal
