#include "pc/interrupts.h"

#include "host/host.h"
#include "pc/bios_keyboard.h"
#include "pc/bios_video.h"
#include "pc/machine.h"
#include "pc/machine_internal.h"

#if __has_include("pc/dos_kernel.h")
#include "pc/dos_kernel.h"
#define QUIB_HAVE_DOS_KERNEL 1
#endif

namespace pc {
namespace {

void BiosSystem(Registers& regs)
{
    switch (regs.ah()) {
    case 0x86: {  // wait CX:DX microseconds
        uint64_t us = static_cast<uint64_t>(regs.cx) << 16 | regs.dx;
        PcSleepUntil(PcNowUs() + us, host::WaitReason::Timer);
        regs.carry = false;
        regs.SetAh(0);
        break;
    }
    default: break;
    }
}

void Dos(Registers& regs)
{
    if (regs.ah() == 0x30) {  // DOS version: AL major, AH minor, BH OEM, BL:CX serial
        regs.ax = static_cast<uint16_t>(kDosVersionMinor << 8 | kDosVersionMajor);
        regs.bx = 0xFF00;
        regs.cx = 0;
        return;
    }
#ifdef QUIB_HAVE_DOS_KERNEL
    DosInt21(regs);
#endif
}

}  // namespace

void Interrupt(uint8_t vector, Registers& regs)
{
    switch (vector) {
    case 0x10: BiosVideo(regs); break;
    case 0x15: BiosSystem(regs); break;
    case 0x16: BiosKeyboard(regs); break;
    case 0x21: Dos(regs); break;
    case 0x2F: regs.ax = PcMultiplex(regs.ax); break;
    default: break;
    }
}

}  // namespace pc
