#pragma once

#include <cstdint>

namespace host {

// What the PC shows, as the VGA and the BIOS data area hold it. The PC owns
// every byte pointed to here and keeps the fields current; a host only reads.
struct Display {
    const uint8_t* textMemory       = nullptr;  // the 64 KiB colour text segment (B800h)
    const uint8_t* attributePalette = nullptr;  // 16 attribute palette registers (DAC indices)
    const uint8_t* dac              = nullptr;  // 256 x 3 six-bit values, red, green, blue
    uint16_t startAddress           = 0;        // CRTC 0Ch/0Dh, in cells
    uint8_t presetRowScan           = 0;        // CRTC 08h, bits 0-4
    uint8_t charHeight              = 16;       // scan lines a character row: 16, or 8 (8x8 font)
    uint8_t rows                    = 25;       // visible text rows: 400 / charHeight
    bool cursorEnabled              = false;    // CRTC 0Ah bit 5 clear
    uint8_t cursorStart             = 6;        // CRTC 0Ah bits 0-4
    uint8_t cursorEnd               = 7;        // CRTC 0Bh bits 0-4
    uint16_t cursorAddress          = 0;        // CRTC 0Eh/0Fh, in cells
    bool blinkEnabled               = true;     // attribute mode control bit 3
    uint8_t videoMode               = 3;        // the BIOS video mode
    uint8_t biosCursorRow           = 0;        // the BIOS cursor of page 0, 0-based
    uint8_t biosCursorCol           = 0;
    int keysWaiting                 = 0;   // keys in the BIOS keyboard ring
    uint8_t dotWidth                = 9;   // pixels a character: sequencer 01h bit 0, 8 or 9
    uint64_t frames                 = 0;   // vertical retraces so far
    uint64_t timeUs                 = 0;   // the PC clock
    char cwd[80]                    = {};  // DOS current directory, "C:\ART"
};

}  // namespace host
