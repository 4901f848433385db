#pragma once

#include <cstdint>

namespace host {

// What the PC shows, as the VGA and the BIOS data area hold it. The PC owns
// every byte pointed to here and keeps the fields current; a host only reads.
struct Display {
    const uint8_t* textMemory = nullptr;        // the 64 KiB colour text segment (B800h)
    const uint8_t* biosData = nullptr;          // 256 bytes at 0040:0000
    const uint8_t* attributePalette = nullptr;  // 16 attribute palette registers (DAC indices)
    const uint8_t* dac = nullptr;               // 256 x 3 six-bit values, red, green, blue
    uint16_t startAddress = 0;                  // CRTC 0Ch/0Dh, in cells
    uint8_t presetRowScan = 0;                  // CRTC 08h, bits 0-4
    uint8_t charHeight = 16;                    // scan lines a character row: 16, or 8 (8x8 font)
    uint8_t rows = 25;                          // visible text rows: 400 / charHeight
    bool cursorEnabled = false;                 // CRTC 0Ah bit 5 clear
    uint8_t cursorStart = 6;                    // CRTC 0Ah bits 0-4
    uint8_t cursorEnd = 7;                      // CRTC 0Bh bits 0-4
    uint16_t cursorAddress = 0;                 // CRTC 0Eh/0Fh, in cells
    bool blinkEnabled = true;                   // attribute mode control bit 3
    uint8_t dotWidth = 9;                       // pixels a character: sequencer 01h bit 0, 8 or 9
    uint64_t frames = 0;                        // vertical retraces so far
    uint64_t timeUs = 0;                        // the PC clock
    char cwd[80] = {};                          // DOS current directory, "C:\ART"
};

// BIOS data area facts a host reads to describe the machine (dumps, state).
constexpr uint16_t kBdaVideoMode = 0x49;
constexpr uint16_t kBdaCursorPage0 = 0x50;  // column byte, then row byte (0-based)
constexpr uint16_t kBdaKeyboardHead = 0x1A;
constexpr uint16_t kBdaKeyboardTail = 0x1C;
constexpr uint16_t kBdaKeyboardStart = 0x1E;
constexpr uint16_t kBdaKeyboardEnd = 0x3E;  // one past the last slot

// Keys in the BIOS ring buffer, from the head and tail words.
int KeysWaiting(const Display& d);

}  // namespace host
