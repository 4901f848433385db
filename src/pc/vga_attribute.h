#pragma once

#include <cstdint>

// The VGA attribute controller at 3C0h (index and data written alternately,
// a read of 3DAh resets to index) and 3C1h (data read). Registers 00h-0Fh
// send the 16 text colours to DAC colours; 10h bit 3 selects blink.
namespace pc {

constexpr uint8_t kAttrModeControl = 0x10;

void AttrPowerOn();
// The registers of text mode: palette 0-5, 14h, 7, 38h-3Fh, blink on.
void AttrSetTextMode();
void AttrWritePort(uint8_t value);  // 3C0h
uint8_t AttrReadIndex();            // 3C0h read
uint8_t AttrReadData();             // 3C1h
void AttrResetFlipFlop();
uint8_t AttrRegister(uint8_t index);
void AttrSetRegister(uint8_t index, uint8_t value);

}  // namespace pc
