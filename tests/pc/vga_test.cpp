/*
 * Drives the VGA through its I/O ports as a DOS program would and checks the result in the
 * register functions and in the display state that Display() returns. The CRTC and the sequencer
 * take an index and a value, as two bytes or as one word. The DAC counts through its colours by
 * itself, and the attribute controller uses one port for index and data in turn. Some CRTC values
 * reach the display only at the retrace, so the order of writes, reads and retrace calls matters
 * in these tests.
 */
#include "pc/ports.h"
#include "pc/vga_attribute.h"
#include "pc/vga_crtc.h"
#include "pc/vga_dac.h"
#include "pc/vga_dac_internal.h"
#include "pc/vga_sequencer.h"
#include "pc_test.h"

#include <gtest/gtest.h>

namespace {

using pc::PortIn;
using pc::PortOut;

class VgaTest : public PcTest {};

TEST_F(VgaTest, CrtcTakesByteAndWordWrites)
{
    PortOut(pc::kPortCrtcIndex, pc::kCrtcCursorLow);
    PortOut(pc::kPortCrtcData, 0x42);
    EXPECT_EQ(PortIn(pc::kPortCrtcIndex), pc::kCrtcCursorLow);
    EXPECT_EQ(PortIn(pc::kPortCrtcData), 0x42);
    // One word write: the index in the low byte, the value in the high byte.
    pc::PortOutWord(pc::kPortCrtcIndex, 0x1F0E);
    EXPECT_EQ(pc::CrtcRegister(pc::kCrtcCursorHigh), 0x1F);
    // The cursor address joins both registers: 1Fh from the high one and 42h from the low one.
    EXPECT_EQ(Display().cursorAddress, 0x1F42);
    EXPECT_EQ(pc::PortInWord(pc::kPortCrtcIndex), 0x1F0E);
}

TEST_F(VgaTest, CrtcRegistersReachTheDisplay)
{
    struct Case {
        const char* name;
        uint8_t index, value;
        bool enabled;
        uint8_t start, end, height;
    };
    const Case cases[] = {
        {  "cursor off", 0x0A, 0x20, false, 0, 14, 16},
        {"cursor lines", 0x0A, 0x03,  true, 3, 14, 16},
        {  "cursor end", 0x0B, 0x05,  true, 3,  5, 16},
        { "8-line font", 0x09, 0x47,  true, 3,  5,  8},
    };
    for (const Case& c : cases) {
        pc::PortOutWord(pc::kPortCrtcIndex, static_cast<uint16_t>(c.value << 8 | c.index));
        EXPECT_EQ(Display().cursorEnabled, c.enabled) << c.name;
        EXPECT_EQ(Display().cursorStart, c.start) << c.name;
        EXPECT_EQ(Display().cursorEnd, c.end) << c.name;
        EXPECT_EQ(Display().charHeight, c.height) << c.name;
        EXPECT_EQ(Display().rows, 400 / c.height) << c.name;
    }
}

TEST_F(VgaTest, StartAddressAndRowScanWaitForTheRetrace)
{
    pc::PortOutWord(pc::kPortCrtcIndex, 0x050C);
    // Index 08h in the low byte, value 3 in the high byte.
    pc::PortOutWord(pc::kPortCrtcIndex, 0x0008 | 0x0300);
    EXPECT_EQ(Display().startAddress, 0) << "not shown before the retrace";
    EXPECT_EQ(Display().presetRowScan, 0);
    pc::CrtcRetraceBegins();
    EXPECT_EQ(Display().startAddress, 0x0500);
    // The two values are taken over at different moments: the start address when the retrace
    // begins, the row scan only when it ends.
    EXPECT_EQ(Display().presetRowScan, 0);
    pc::CrtcRetraceEnds();
    EXPECT_EQ(Display().presetRowScan, 3);
}

TEST_F(VgaTest, DacWriteIndexAutoIncrementsOverAllColoursAndWraps)
{
    // Six writes fill two colours: 10, 11 and 12 go to colour 255, then 13, 14 and 15 to colour 0.
    // The index moves on after each third value, so it ends at 1.
    PortOut(pc::kPortDacWriteIndex, 255);
    for (int i = 0; i < 6; ++i) {
        PortOut(pc::kPortDacData, static_cast<uint8_t>(10 + i));
    }
    EXPECT_EQ(pc::DacComponent(255, 0), 10);
    EXPECT_EQ(pc::DacComponent(255, 2), 12);
    EXPECT_EQ(pc::DacComponent(0, 0), 13) << "after colour 255 comes colour 0";
    EXPECT_EQ(pc::DacComponent(0, 2), 15);
    EXPECT_EQ(PortIn(pc::kPortDacWriteIndex), 1);
}

TEST_F(VgaTest, DacReadsAll768ValuesInOrderAndKeepsSixBits)
{
    PortOut(pc::kPortDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) {
        // The cast drops bits above the eighth and the DAC those above the sixth, so value 300
        // becomes 44, which is 300 & 3Fh.
        PortOut(pc::kPortDacData, static_cast<uint8_t>(i));
    }
    PortOut(pc::kPortDacReadIndex, 0);
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(PortIn(pc::kPortDacData), i & 0x3F) << "value " << i;
    }
    // Reading this port does not give the index back but the DAC's state, where 3 means that it is
    // set for reading.
    EXPECT_EQ(PortIn(pc::kPortDacReadIndex), 3);
    PortOut(pc::kPortDacReadIndex, 2);
    // These two reads step over red and green, so the next one returns blue of colour 2, value
    // number 8.
    PortIn(pc::kPortDacData);
    PortIn(pc::kPortDacData);
    EXPECT_EQ(PortIn(pc::kPortDacData), (2 * 3 + 2) & 0x3F) << "a new read index starts at red";
    // The display's copy is flat with three values a colour, so number 5 is blue of colour 1.
    EXPECT_EQ(Display().dac[5], 5);
}

TEST_F(VgaTest, PowerOnColoursAreTheStandardTextColours)
{
    struct Case {
        int index;
        uint8_t r, g, b;
    };
    // Components run from 0 to 3Fh. Brown stands at both 06h and 14h, with green at half the
    // strength of red.
    const Case cases[] = {
        {0x00,    0,    0,    0},
        {0x01,    0,    0, 0x2A},
        {0x06, 0x2A, 0x15,    0},
        {0x07, 0x2A, 0x2A, 0x2A},
        {0x14, 0x2A, 0x15,    0},
        {0x38, 0x15, 0x15, 0x15},
        {0x3C, 0x3F, 0x15, 0x15},
        {0x3F, 0x3F, 0x3F, 0x3F},
        {0x10,    0,    0,    0},
        {0x1F, 0x3F, 0x3F, 0x3F},
        {0x20,    0,    0, 0x3F},
        {0x28, 0x3F,    0,    0},
        {0xF7, 0x0B, 0x0C, 0x10},
        {0xFF,    0,    0,    0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::DacComponent(c.index, 0), c.r) << "colour " << std::hex << c.index;
        EXPECT_EQ(pc::DacComponent(c.index, 1), c.g) << "colour " << std::hex << c.index;
        EXPECT_EQ(pc::DacComponent(c.index, 2), c.b) << "colour " << std::hex << c.index;
    }
}

TEST_F(VgaTest, AttributeControllerAlternatesIndexAndDataUntilStatusIsRead)
{
    // Reading the status makes the next write count as an index. Without it, the first write below
    // could be taken as data.
    PortIn(pc::kPortInputStatus1);
    PortOut(pc::kPortAttributeController, 0x02);
    PortOut(pc::kPortAttributeController, 0x3A);
    EXPECT_EQ(pc::AttrRegister(2), 0x3A);
    EXPECT_EQ(Display().attributePalette[2], 0x3A);
    PortOut(pc::kPortAttributeController, 0x05);  // an index again
    PortIn(pc::kPortInputStatus1);                // back to expecting an index
    // Had the status read not reset the turn, this would be data for register 5. The last check
    // shows that the register still holds 05h.
    PortOut(pc::kPortAttributeController, 0x10 | 0x20);
    PortOut(pc::kPortAttributeController, 0x04);  // mode control without blink
    EXPECT_FALSE(Display().blinkEnabled);
    EXPECT_EQ(pc::AttrRegister(5), 0x05);
}

// The clocking mode register's bit 0 picks 8 or 9 dots a character, written
// as DOS programs do: a word to 3C4h, or index and data one byte each; the
// other bits and registers leave the width alone.
TEST_F(VgaTest, SequencerClockingModePicksEightOrNineDots)
{
    EXPECT_EQ(Display().dotWidth, 9) << "after power-on";
    struct Case {
        const char* name;
        uint16_t word;  // value << 8 | index, to 3C4h
        uint8_t dotWidth;
    };
    // The rows run in order on one machine. The map mask and the index past the last one must
    // leave the 8 dots set before them, so their expected width comes from the earlier rows.
    const Case cases[] = {
        {            "8-dot clock", 0x0101, 8},
        {  "synchronous reset too", 0x0100, 8},
        {"screen off, 9-dot clock", 0x2001, 9},
        { "8 dots, screen off too", 0x2101, 8},
        {      "the map mask only", 0x0F02, 8},
        { "an index past the last", 0x0007, 8},
        {"back to the 9-dot clock", 0x0001, 9},
    };
    for (const Case& c : cases) {
        pc::PortOutWord(pc::kPortSequencerIndex, c.word);
        EXPECT_EQ(Display().dotWidth, c.dotWidth) << c.name;
    }
    // The last row left 9 dots, so a width of 8 can only come from these two byte writes.
    PortOut(pc::kPortSequencerIndex, pc::kSeqClockingMode);
    PortOut(pc::kPortSequencerData, 0x01);
    EXPECT_EQ(Display().dotWidth, 8) << "byte writes";
    EXPECT_EQ(PortIn(pc::kPortSequencerIndex), pc::kSeqClockingMode);
    EXPECT_EQ(PortIn(pc::kPortSequencerData), 0x01);
    PortOut(pc::kPortSequencerIndex, 0x0D);  // the index port keeps 3 bits: 05h, nothing
    EXPECT_EQ(PortIn(pc::kPortSequencerData), 0x00);
}

TEST_F(VgaTest, UnusedPortsFloatHigh)
{
    EXPECT_EQ(PortIn(0x0378), 0xFF);
    PortOut(0x0378, 1);  // nothing there: ignored
}

}  // namespace
