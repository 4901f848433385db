#include "pc/machine.h"

namespace pc {
namespace {

constexpr uint32_t kFlagsFixedOne       = 0x0002;   // bit 1 always reads 1
constexpr uint32_t kFlagsHighNibble     = 0xF000;   // bits 12-15: IOPL, NT, bit 15
constexpr uint32_t kFlagsAlignmentCheck = 0x40000;  // bit 18, from the 80486 on
// The bits a real-mode program can change on an 80386: the arithmetic flags,
// TF, IF, DF, OF, IOPL and NT.
constexpr uint32_t kFlagsWritable386 = 0x7FD5;

struct CpuState {
    CpuModel model  = CpuModel::Cpu80486;
    uint32_t eflags = 0x0202;  // interrupts enabled
};

CpuState g;

}  // namespace

void PcSetCpuModel(CpuModel model)
{
    g       = CpuState{};
    g.model = model;
}

uint16_t CpuPushSpPopValue(uint16_t sp)
{
    // The 8086 pushes SP after decrementing it; the 80286 on push the old value.
    return g.model == CpuModel::Cpu8086 ? static_cast<uint16_t>(sp - 2) : sp;
}

uint16_t CpuReadFlags()
{
    uint32_t f = (g.eflags & 0xFFFF) | kFlagsFixedOne;
    switch (g.model) {
    case CpuModel::Cpu8086: f |= kFlagsHighNibble; break;    // bits 12-15 always set
    case CpuModel::Cpu80286: f &= ~kFlagsHighNibble; break;  // always clear in real mode
    default: f &= ~0x8000u; break;                           // bit 15 always clear
    }
    return static_cast<uint16_t>(f);
}

void CpuWriteFlags(uint16_t flags)
{
    g.eflags = (g.eflags & 0xFFFF0000) | (flags & kFlagsWritable386) | kFlagsFixedOne;
}

uint32_t CpuReadEflags()
{
    uint32_t f = CpuReadFlags() | (g.eflags & 0xFFFF0000);
    if (g.model != CpuModel::Cpu80486) {
        f &= 0xFFFF;  // no alignment-check flag before the 80486
    }
    return f;
}

void CpuWriteEflags(uint32_t flags)
{
    uint32_t high = g.model == CpuModel::Cpu80486 ? (flags & kFlagsAlignmentCheck) : 0;
    g.eflags      = high | (flags & kFlagsWritable386) | kFlagsFixedOne;
}

}  // namespace pc
