#pragma once

#include "pc/interrupts.h"
#include "pc/machine.h"

#include <string>

// The DOS kernel of the PC: drives mapped onto host folders, 8.3 names,
// handles, searches, memory blocks, the environment and program start,
// served through INT 21h.
namespace pc {

// Builds the drive map (QUIB_DRIVES syntax in options.drives, or the default
// map), the start directory, the environment block, the PSP and the memory
// arena. Returns false with a one-line reason for a malformed drive map; a
// mapped folder that does not exist leaves its drive absent and is named in
// `warning` (one line).
bool DosKernelPowerOn(const PowerOnOptions& options, std::string& error, std::string& warning);
// Closes every open handle and forgets the drive map.
void DosKernelPowerOff();
// INT 21h: AH selects the function; failures set carry with the code in AX.
void DosInt21(Registers& regs);

}  // namespace pc
