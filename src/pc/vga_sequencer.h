#pragma once

#include <cstdint>

// The VGA sequencer at 3C4h (index) and 3C5h (data). Of its registers only
// the clocking mode (01h) reaches the display: bit 0 set gives characters 8
// dots wide, 640 pixels a line, instead of the 9 dots of text mode.
namespace pc {

constexpr uint8_t kSeqReset         = 0x00;
constexpr uint8_t kSeqClockingMode  = 0x01;
constexpr uint8_t kSeqEightDotClock = 0x01;  // clocking mode bit 0

void SeqPowerOn();
// The registers of the 80-column text modes: 9-dot characters.
void SeqSetTextMode();
uint8_t SeqReadIndex();
void SeqWriteIndex(uint8_t index);
uint8_t SeqReadData();
void SeqWriteData(uint8_t value);
uint8_t SeqRegister(uint8_t index);
void SeqSetRegister(uint8_t index, uint8_t value);

}  // namespace pc
