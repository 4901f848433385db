#include "pc/vga_crtc.h"

#include "pc/machine_internal.h"
#include "pc/ports.h"

#include <array>

namespace pc {
namespace {

constexpr int kRegisterCount = 0x19;  // 00h-18h; the index port keeps 5 bits

// Mode 3, 80x25 text with 9-dot characters 16 scan lines high, 400 lines.
constexpr std::array<uint8_t, kRegisterCount> kMode3 = {
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F,  // 00h-07h
    0x00, 0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00,  // 08h-0Fh
    0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3,  // 10h-17h
    0xFF,                                            // 18h
};
static_assert(kMode3.size() == kRegisterCount);

struct CrtcState {
    std::array<uint8_t, kRegisterCount> regs{};
    uint8_t index = 0;
};

CrtcState g;

// Refreshes the fields that act at once. The start address and the preset
// row scan reach the display only through the latches.
void UpdateDisplay()
{
    host::Display& d = PcDisplayState();
    d.charHeight     = CrtcCharHeight();
    d.rows           = CrtcTextRows();
    d.cursorEnabled  = (g.regs[kCrtcCursorStart] & 0x20) == 0;
    d.cursorStart    = g.regs[kCrtcCursorStart] & 0x1F;
    d.cursorEnd      = g.regs[kCrtcCursorEnd] & 0x1F;
    d.cursorAddress  = static_cast<uint16_t>(g.regs[kCrtcCursorHigh] << 8 | g.regs[kCrtcCursorLow]);
}

}  // namespace

void CrtcPowerOn()
{
    g = CrtcState{};
    CrtcSetMode3();
}

void CrtcSetMode3()
{
    g.regs = kMode3;
    CrtcLatchNow();
    UpdateDisplay();
}

uint8_t CrtcReadIndex()
{
    return g.index;
}

void CrtcWriteIndex(uint8_t index)
{
    g.index = index & 0x1F;
}

uint8_t CrtcReadData()
{
    return CrtcRegister(g.index);
}

void CrtcWriteData(uint8_t value)
{
    CrtcSetRegister(g.index, value);
}

uint8_t CrtcCharHeight()
{
    return static_cast<uint8_t>((g.regs[kCrtcMaxScanLine] & 0x1F) + 1);
}

uint8_t CrtcTextRows()
{
    constexpr int kVisibleLines = 400;
    int rows                    = kVisibleLines / CrtcCharHeight();
    return static_cast<uint8_t>(rows > 255 ? 255 : rows);
}

uint8_t CrtcRegister(uint8_t index)
{
    // Indices 19h-1Fh address nothing and read as 0.
    return index < kRegisterCount ? g.regs[index] : 0;
}

void CrtcSetRegister(uint8_t index, uint8_t value)
{
    if (index >= kRegisterCount) {
        return;
    }
    g.regs[index] = value;
    UpdateDisplay();
}

void CrtcRetraceBegins()
{
    host::Display& d = PcDisplayState();
    d.startAddress   = static_cast<uint16_t>(g.regs[kCrtcStartHigh] << 8 | g.regs[kCrtcStartLow]);
}

void CrtcRetraceEnds()
{
    // Bits 5-6 are the byte panning, not part of the row scan.
    PcDisplayState().presetRowScan = g.regs[kCrtcPresetRowScan] & 0x1F;
}

void CrtcLatchNow()
{
    CrtcRetraceBegins();
    CrtcRetraceEnds();
}

}  // namespace pc
