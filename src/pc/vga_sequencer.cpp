#include "pc/vga_sequencer.h"

#include "pc/machine_internal.h"

#include <array>

namespace pc {
namespace {

constexpr int kRegisterCount = 0x05;  // 00h-04h; the index port keeps 3 bits

constexpr std::array<uint8_t, kRegisterCount> kTextMode = {
    0x03,  // 00h reset: both reset bits high, the sequencer running
    0x00,  // 01h clocking mode: 9-dot characters, full bandwidth
    0x03,  // 02h map mask: planes 0 and 1 (characters and attributes)
    0x00,  // 03h character map select: font block 0
    0x02,  // 04h memory mode: odd/even addressing, 256 KiB
};
static_assert(kTextMode.size() == kRegisterCount);

struct SeqState {
    std::array<uint8_t, kRegisterCount> regs{};
    uint8_t index = 0;
};

SeqState g;

void UpdateDisplay()
{
    PcDisplayState().dotWidth = (g.regs[kSeqClockingMode] & kSeqEightDotClock) != 0 ? 8 : 9;
}

}  // namespace

void SeqPowerOn()
{
    g = SeqState{};
    SeqSetTextMode();
}

void SeqSetTextMode()
{
    g.regs = kTextMode;
    UpdateDisplay();
}

uint8_t SeqReadIndex()
{
    return g.index;
}

void SeqWriteIndex(uint8_t index)
{
    g.index = index & 0x07;
}

uint8_t SeqReadData()
{
    return SeqRegister(g.index);
}

void SeqWriteData(uint8_t value)
{
    SeqSetRegister(g.index, value);
}

uint8_t SeqRegister(uint8_t index)
{
    // Indices 05h-07h address nothing and read as 0.
    return index < kRegisterCount ? g.regs[index] : 0;
}

void SeqSetRegister(uint8_t index, uint8_t value)
{
    if (index >= kRegisterCount) {
        return;
    }
    g.regs[index] = value;
    UpdateDisplay();
}

}  // namespace pc
