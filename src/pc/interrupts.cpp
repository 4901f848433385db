/*
 * Dispatches a software interrupt to its BIOS or DOS handler, which works on the caller's register
 * block in place, then refreshes the BIOS fields, even for an unhandled vector.
 */
#include "pc/interrupts.h"

#include "host/host.h"
#include "pc/bios_keyboard.h"
#include "pc/bios_video.h"
#include "pc/dos_codes.h"
#include "pc/dos_kernel.h"
#include "pc/machine.h"
#include "pc/machine_internal.h"

namespace pc {
namespace {

void BiosSystem(Registers& regs)
{
    switch (regs.ah()) {
    case 0x86: {  // wait CX:DX microseconds
        // Widened before the shift, which could overflow an int. CX=000Fh, DX=4240h gives
        // 1,000,000, a wait of one second.
        uint64_t us = static_cast<uint64_t>(regs.cx) << 16 | regs.dx;
        PcSleepUntil(PcNowUs() + us, host::WaitReason::Timer);
        regs.carry = false;
        regs.SetAh(0);
        break;
    }
    default: break;
    }
}

}  // namespace

void Interrupt(uint8_t vector, Registers& regs)
{
    switch (vector) {
    case kIntVideo: BiosVideo(regs); break;
    case kIntSystem: BiosSystem(regs); break;
    case kIntKeyboard: BiosKeyboard(regs); break;
    case kIntDos: DosInt21(regs); break;
    case kIntMultiplex: regs.ax = PcMultiplex(regs.ax); break;
    default: break;
    }
    PcRefreshBiosFields();
}

}  // namespace pc
