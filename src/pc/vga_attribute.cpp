#include "pc/vga_attribute.h"

#include "pc/machine_internal.h"

#include <array>

namespace pc {
namespace {

constexpr int kRegisterCount = 0x15;  // 00h-14h

constexpr std::array<uint8_t, kRegisterCount> kTextMode = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,  // palette 00h-07h
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // palette 08h-0Fh
    0x0C,                                            // 10h mode control: text, 9th column, blink
    0x00,                                            // 11h overscan colour
    0x0F,                                            // 12h colour plane enable
    0x08,                                            // 13h horizontal panning (9-dot cells)
    0x00,                                            // 14h colour select
};
static_assert(kTextMode.size() == kRegisterCount);

struct AttrState {
    std::array<uint8_t, kRegisterCount> regs{};
    uint8_t index = 0;  // bits 0-4 the register, bit 5 palette address source
    bool dataNext = false;
};

AttrState g;

void UpdateDisplay()
{
    PcDisplayState().blinkEnabled = (g.regs[kAttrModeControl] & 0x08) != 0;
}

}  // namespace

void AttrPowerOn()
{
    g                                 = AttrState{};
    PcDisplayState().attributePalette = g.regs.data();
    AttrSetTextMode();
}

void AttrSetTextMode()
{
    g.regs     = kTextMode;
    g.index    = 0x20;
    g.dataNext = false;
    UpdateDisplay();
}

void AttrWritePort(uint8_t value)
{
    if (!g.dataNext) {
        g.index = value & 0x3F;
    } else {
        AttrSetRegister(g.index & 0x1F, value);
    }
    g.dataNext = !g.dataNext;
}

uint8_t AttrReadIndex()
{
    return g.index;
}

uint8_t AttrReadData()
{
    return AttrRegister(g.index & 0x1F);
}

void AttrResetFlipFlop()
{
    g.dataNext = false;
}

uint8_t AttrRegister(uint8_t index)
{
    return index < kRegisterCount ? g.regs[index] : 0;
}

void AttrSetRegister(uint8_t index, uint8_t value)
{
    if (index >= kRegisterCount) {
        return;
    }
    // The palette registers hold 6-bit DAC colour numbers.
    g.regs[index] = index < 16 ? (value & 0x3F) : value;
    UpdateDisplay();
}

}  // namespace pc
