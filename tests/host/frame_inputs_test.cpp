/*
 * Checks which changes of a display make two snapshots of its frame inputs unequal, that is, which
 * ones call for a new picture. A test takes a snapshot, changes memory or registers, takes another
 * and compares the two. Changes that cannot be seen must leave them equal, such as text outside
 * the view, the time, or the frame count while nothing blinks.
 */
#include "host/frame_inputs.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace host {
namespace {

// A display of its own, as the PC keeps one.
struct Pc {
    // Filled with 07h, each cell has the attribute grey on black with the blink bit clear, so
    // nothing blinks until a test asks for it.
    std::vector<uint8_t> text    = std::vector<uint8_t>(0x10000, 0x07);
    std::vector<uint8_t> bios    = std::vector<uint8_t>(256, 0);
    std::vector<uint8_t> palette = std::vector<uint8_t>(16, 0);
    std::vector<uint8_t> dac     = std::vector<uint8_t>(768, 0);
    Display d;

    Pc()
    {
        // The display only points into this object's vectors. A copied Pc would still point at the
        // original's memory, so pass it by reference.
        d.textMemory       = text.data();
        d.biosData         = bios.data();
        d.attributePalette = palette.data();
        d.dac              = dac.data();
        // Counted in cells: 7FF0h is byte FFE0h. Only 16 cells remain before the end, so the first
        // row continues at byte 0.
        d.startAddress     = 0x7FF0;  // close to the end: the view wraps
        d.frames           = 100;
    }
};

struct Case {
    const char* name;
    std::function<void(Pc&)> change;
    bool differs;
};

TEST(FrameInputsTest, ChangesThatShowAndChangesThatDoNot)
{
    // Offsets follow from the start at FFE0h. Byte 0100h lies in the second row, which begins at
    // 0080h after the wrap. The 26th row counts too, because a preset row scan shifts part of it
    // into view; its third cell is at FFE0h + 4004, wrapped to 0F84h. Byte 8000h is far outside.
    const Case cases[] = {
        {                                 "nothing",[](Pc&) {}, false                                                    },
        {            "a character on the first row",      [](Pc& p) { p.text[0xFFE0] = 'A'; },  true},
        {              "a character after the wrap",      [](Pc& p) { p.text[0x0100] = 'A'; },  true},
        {"a row that the preset row scan brings in",
         [](Pc& p) { p.text[(0xFFE0 + 25 * 160 + 4) & 0xFFFF] = 'A'; },  true                       },
        {                    "far below the screen",      [](Pc& p) { p.text[0x8000] = 'A'; }, false},
        {                       "the start address",    [](Pc& p) { p.d.startAddress += 80; },  true},
        {                     "the preset row scan",     [](Pc& p) { p.d.presetRowScan = 3; },  true},
        {                                 "50 rows",
         [](Pc& p) {
         p.d.rows       = 50;
         p.d.charHeight = 8;
         },  true                                                                                   },
        {                             "a DAC value",           [](Pc& p) { p.dac[767] = 63; },  true},
        {           "an attribute palette register",      [](Pc& p) { p.palette[15] = 0x3F; },  true},
        {                        "the cursor shape",       [](Pc& p) { p.d.cursorStart = 0; },  true},
        {                     "the video mode byte", [](Pc& p) { p.bios[kBdaVideoMode] = 1; },  true},
        {                "frames, nothing blinking",           [](Pc& p) { p.d.frames += 8; }, false},
        {                "frames, the cursor shown",  [](Pc& p) { p.d.cursorEnabled = true; },  true},
        {            "frames, a blinking character",
         [](Pc& p) {
         // The odd byte is the first cell's attribute, and its bit 7 makes the character blink.
         p.text[0xFFE1] = 0x87;
         p.d.frames += 8;
         },  true                                                                                   },
        {                                "the time",        [](Pc& p) { p.d.timeUs += 1000; }, false},
    };
    for (const Case& c : cases) {
        // A fresh display for each case, so no change carries over to the next.
        Pc pc;
        FrameInputs before, after;
        FrameInputsTake(pc.d, before);
        c.change(pc);
        FrameInputsTake(pc.d, after);
        EXPECT_EQ(!(before == after), c.differs) << c.name;
    }
}

// The blink phase advances every 8 frames: 16 and 23 both give 2, while 24 gives 3.
TEST(FrameInputsTest, BlinkingCountsOnlyWhenThePhaseCanChange)
{
    Pc pc;
    pc.text[0xFFE1] = 0x87;  // blinking grey on black
    FrameInputs a, b;
    pc.d.frames = 16;
    FrameInputsTake(pc.d, a);
    pc.d.frames = 23;  // the same eighth of a blink period
    FrameInputsTake(pc.d, b);
    EXPECT_TRUE(a == b);
    pc.d.frames = 24;
    FrameInputsTake(pc.d, b);
    EXPECT_FALSE(a == b);

    // With blinking off, bit 7 is a bright background: nothing blinks.
    pc.d.blinkEnabled = false;
    // Taken again at frame 24 with blinking already off, so that only the frame count differs
    // between the two snapshots.
    FrameInputsTake(pc.d, a);
    pc.d.frames = 48;
    FrameInputsTake(pc.d, b);
    EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace host
