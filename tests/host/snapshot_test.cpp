#include "host/snapshot.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace host {
namespace {

// A display of its own, as the PC keeps one.
struct Pc {
    std::vector<uint8_t> text    = std::vector<uint8_t>(0x10000, 0x07);
    std::vector<uint8_t> palette = std::vector<uint8_t>(16, 0);
    std::vector<uint8_t> dac     = std::vector<uint8_t>(768, 0);
    Display d;

    Pc()
    {
        d.textMemory       = text.data();
        d.attributePalette = palette.data();
        d.dac              = dac.data();
        d.startAddress     = 0x7FF0;  // close to the end: the view wraps
        d.frames           = 100;
    }
};

struct Case {
    const char* name;
    std::function<void(Pc&)> change;
    bool differs;
};

TEST(SnapshotTest, ChangesThatShowAndChangesThatDoNot)
{
    const Case cases[] = {
        {                      "nothing",[](Pc&) {}, false                                         },
        { "a character on the first row",     [](Pc& p) { p.text[0xFFE0] = 'A'; },  true},
        {   "a character after the wrap",     [](Pc& p) { p.text[0x0100] = 'A'; },  true},
        {         "far below the screen",     [](Pc& p) { p.text[0x8000] = 'A'; }, false},
        {            "the start address",   [](Pc& p) { p.d.startAddress += 80; },  true},
        {          "the preset row scan",    [](Pc& p) { p.d.presetRowScan = 3; },  true},
        {                      "50 rows",
         [](Pc& p) {
         p.d.rows       = 50;
         p.d.charHeight = 8;
         },  true                                                                       },
        {                  "a DAC value",          [](Pc& p) { p.dac[767] = 63; },  true},
        {"an attribute palette register",     [](Pc& p) { p.palette[15] = 0x3F; },  true},
        {             "the cursor shape",      [](Pc& p) { p.d.cursorStart = 0; },  true},
        {          "the video mode byte",        [](Pc& p) { p.d.videoMode = 1; },  true},
        {              "the BIOS cursor",    [](Pc& p) { p.d.biosCursorRow = 5; }, false},
        {         "the keys in the ring",      [](Pc& p) { p.d.keysWaiting = 3; }, false},
        {     "frames, nothing blinking",          [](Pc& p) { p.d.frames += 8; }, false},
        {     "frames, the cursor shown", [](Pc& p) { p.d.cursorEnabled = true; },  true},
        { "frames, a blinking character",
         [](Pc& p) {
         p.text[0xFFE1] = 0x87;
         p.d.frames += 8;
         },  true                                                                       },
        {                     "the time",       [](Pc& p) { p.d.timeUs += 1000; }, false},
    };
    for (const Case& c : cases) {
        Pc pc;
        Snapshot before, after;
        SnapshotTake(pc.d, before);
        c.change(pc);
        SnapshotTake(pc.d, after);
        EXPECT_EQ(!(before == after), c.differs) << c.name;
    }
}

// A preset row scan of p lines moves the picture up by p lines: the rows it
// brings in at the bottom show, the ones below them do not.
TEST(SnapshotTest, ThePresetRowScanBringsInRowsAtTheBottom)
{
    struct PresetCase {
        const char* name;
        uint8_t rows, charHeight, preset;
        int changedRow;  // 0-based from the start address
        bool differs;
    };
    const PresetCase cases[] = {
        { "25 rows, no preset: the row below", 25, 16,  0, 25, false},
        {   "25 rows, preset 1: one row more", 25, 16,  1, 25,  true},
        { "25 rows, preset 31: two rows more", 25, 16, 31, 26,  true},
        {     "25 rows, preset 31: not three", 25, 16, 31, 27, false},
        { "50 rows, no preset: the row below", 50,  8,  0, 50, false},
        {"50 rows, preset 31: four rows more", 50,  8, 31, 53,  true},
    };
    for (const PresetCase& c : cases) {
        Pc pc;
        pc.d.rows          = c.rows;
        pc.d.charHeight    = c.charHeight;
        pc.d.presetRowScan = c.preset;
        Snapshot before, after;
        SnapshotTake(pc.d, before);
        pc.text[(0xFFE0 + c.changedRow * 160 + 4) & 0xFFFF] = 'A';
        SnapshotTake(pc.d, after);
        EXPECT_EQ(!(before == after), c.differs) << c.name;
    }
}

TEST(SnapshotTest, StartsAtTheDisplayStartAndWrapsAt64K)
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

TEST(SnapshotTest, BlinkingCountsOnlyWhenThePhaseCanChange)
{
    Pc pc;
    pc.text[0xFFE1] = 0x87;  // blinking grey on black
    Snapshot a, b;
    pc.d.frames = 16;
    SnapshotTake(pc.d, a);
    pc.d.frames = 23;  // the same eighth of a blink period
    SnapshotTake(pc.d, b);
    EXPECT_TRUE(a == b);
    pc.d.frames = 24;
    SnapshotTake(pc.d, b);
    EXPECT_FALSE(a == b);

    // With blinking off, bit 7 is a bright background: nothing blinks.
    pc.d.blinkEnabled = false;
    SnapshotTake(pc.d, a);
    pc.d.frames = 48;
    SnapshotTake(pc.d, b);
    EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace host
