#pragma once

#include "host/display.h"

#include <cstdint>
#include <functional>

// Internal to the PC layer (and the DOS kernel beside it in src/pc).
namespace pc {

// The display the PC keeps current for the host. The DOS kernel writes `cwd`
// here whenever the current drive or directory changes.
host::Display& PcDisplayState();
// Brings the display's BIOS fields (mode, cursor, keys waiting) up to date
// from the data area, which programs also write directly: after every
// interrupt and whenever the PC turns to its host.
void PcRefreshBiosFields();

// False before PcPowerOn and after PcPowerOff.
bool PcPoweredOn();

// Interrupt 2Fh: the installed answer, or AX unchanged.
uint16_t PcMultiplex(uint16_t ax);
// Multiplex interrupt 2Fh: tests install answers; nothing installed leaves
// AX unchanged (no Windows, no ANSI.SYS). The answer returns the new AX.
using MultiplexAnswer = std::function<uint16_t(uint16_t ax)>;
void PcSetMultiplexAnswer(MultiplexAnswer answer);

// Power-on steps of the PC's modules, in the order PcPowerOn runs them.
void MemPowerOn();
// The colour text segment for the BIOS's own block operations.
uint8_t* MemColourTextForWrite();

}  // namespace pc
