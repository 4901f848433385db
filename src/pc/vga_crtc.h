#pragma once

#include <cstdint>

// The VGA CRT controller at 3D4h/3D5h. The display start address is latched
// when a vertical retrace begins and the preset row scan when it ends, as the
// real controller does; the other registers act at once.
namespace pc {

void CrtcPowerOn();
// The registers of 80x25 colour text with the 16-line font (mode 3).
void CrtcSetMode3();
uint8_t CrtcReadIndex();
void CrtcWriteIndex(uint8_t index);
uint8_t CrtcReadData();
void CrtcWriteData(uint8_t value);
uint8_t CrtcRegister(uint8_t index);
void CrtcSetRegister(uint8_t index, uint8_t value);

// Scan lines a character row has (maximum scan line 09h bits 0-4, plus one),
// and the text rows the 400 visible scan lines hold, at most 255.
uint8_t CrtcCharHeight();
uint8_t CrtcTextRows();

// The vertical retrace edges, from the clock.
void CrtcRetraceBegins();
void CrtcRetraceEnds();
// Both latches at once, as after a mode set.
void CrtcLatchNow();

}  // namespace pc
