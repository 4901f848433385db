#pragma once

#include <cstdint>

// The VGA DAC: 256 colours of three 6-bit values, reached through a read
// index (3C7h), a write index (3C8h) and one data port (3C9h) that steps
// red, green, blue and then the next colour.
namespace pc {

constexpr int kDacColours = 256;

void DacPowerOn();
// Loads the colours the VGA shows in text mode after a mode set.
void DacLoadDefault();
void DacSetReadIndex(uint8_t index);
void DacSetWriteIndex(uint8_t index);
uint8_t DacReadIndexState();  // 3C7h read: 3 after a read index, 0 after a write index
uint8_t DacWriteIndex();      // 3C8h read
uint8_t DacReadData();
void DacWriteData(uint8_t value);
uint8_t DacPelMask();
void DacSetPelMask(uint8_t mask);

}  // namespace pc
