#pragma once

#include <cstdint>

// I/O ports of the VGA as the programs poke them.
namespace pc {

constexpr uint16_t kPortCrtcIndex           = 0x3D4;
constexpr uint16_t kPortCrtcData            = 0x3D5;
constexpr uint16_t kPortInputStatus1        = 0x3DA;  // bit 3: vertical retrace
constexpr uint16_t kPortDacReadIndex        = 0x3C7;
constexpr uint16_t kPortDacWriteIndex       = 0x3C8;
constexpr uint16_t kPortDacData             = 0x3C9;
constexpr uint16_t kPortAttributeController = 0x3C0;
constexpr uint16_t kPortSequencerIndex      = 0x3C4;
constexpr uint16_t kPortSequencerData       = 0x3C5;

constexpr uint8_t kCrtcPresetRowScan = 0x08;
constexpr uint8_t kCrtcMaxScanLine   = 0x09;
constexpr uint8_t kCrtcCursorStart   = 0x0A;
constexpr uint8_t kCrtcCursorEnd     = 0x0B;
constexpr uint8_t kCrtcStartHigh     = 0x0C;
constexpr uint8_t kCrtcStartLow      = 0x0D;
constexpr uint8_t kCrtcCursorHigh    = 0x0E;
constexpr uint8_t kCrtcCursorLow     = 0x0F;

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
// A word write is the low byte to `port` and the high byte to `port` + 1,
// so OUT 3D4h with AX = value << 8 | index programs one CRTC register.
uint16_t PortInWord(uint16_t port);
void PortOutWord(uint16_t port, uint16_t value);

}  // namespace pc
