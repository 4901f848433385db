/*
 * Copies what decides the picture out of the live display into a value that can be compared with
 * an earlier one. Whatever cannot change the picture is held constant, so that it never makes two
 * snapshots differ: cells below the visible rows are zero, and the blink phase stays 0 while
 * nothing blinks.
 */
#include "host/frame_inputs.h"

#include <algorithm>

namespace host {

void FrameInputsTake(const Display& d, FrameInputs& in)
{
    // The display reads from the start address on and wraps inside the 64 KiB segment.
    int visibleRows = std::min<int>(kFrameRows, d.rows + 2);
    // A row is 80 cells of two bytes. With 25 rows, 27 are taken, which is 4320 bytes; the rest of
    // the array is cleared.
    size_t bytes    = static_cast<size_t>(visibleRows) * 160;
    bool blinking   = false;
    for (size_t i = 0; i < in.cells.size(); ++i) {
        uint8_t b = 0;
        if (d.textMemory != nullptr && i < bytes) {
            b = d.textMemory[(static_cast<size_t>(d.startAddress) * 2 + i) & 0xFFFF];
            // Odd bytes are attributes, and their bit 7 asks for blinking.
            blinking |= (i & 1) != 0 && (b & 0x80) != 0;
        }
        in.cells[i] = b;
    }
    // Without a palette or DAC the values already in the snapshot stay.
    if (d.attributePalette != nullptr) {
        std::copy_n(d.attributePalette, in.attributePalette.size(), in.attributePalette.begin());
    }
    if (d.dac != nullptr) {
        std::copy_n(d.dac, in.dac.size(), in.dac.begin());
    }
    in.startAddress  = d.startAddress;
    in.presetRowScan = d.presetRowScan;
    in.charHeight    = d.charHeight;
    in.rows          = d.rows;
    in.cursorEnabled = d.cursorEnabled;
    in.cursorStart   = d.cursorStart;
    in.cursorEnd     = d.cursorEnd;
    in.cursorAddress = d.cursorAddress;
    in.blinkEnabled  = d.blinkEnabled;
    in.videoMode     = d.biosData != nullptr ? d.biosData[kBdaVideoMode] : 0;
    bool anyBlink    = d.cursorEnabled || (d.blinkEnabled && blinking);
    // Frames 0-7 give 0 and 8-15 give 1, so a blinking screen differs once in 8 frames, not at
    // each retrace.
    in.blinkPhase    = anyBlink ? d.frames / 8 : 0;
}

}  // namespace host
