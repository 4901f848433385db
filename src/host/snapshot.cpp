#include "host/snapshot.h"

#include <algorithm>
#include <cstring>

namespace host {

void SnapshotTake(const Display& display, Snapshot& s)
{
    constexpr uint32_t kTextBytes = 0x10000;  // the display wraps inside the 64 KiB segment
    s.rows                        = std::min<uint8_t>(display.rows, 50);
    s.charHeight                  = display.charHeight;
    s.startAddress                = display.startAddress;
    s.presetRowScan               = display.presetRowScan;
    s.blinkEnabled                = display.blinkEnabled;
    s.cursorEnabled               = display.cursorEnabled;
    s.cursorStart                 = display.cursorStart;
    s.cursorEnd                   = display.cursorEnd;
    s.cursorAddress               = display.cursorAddress;
    if (display.attributePalette != nullptr) {
        std::memcpy(s.palette.data(), display.attributePalette, s.palette.size());
    }
    if (display.dac != nullptr) {
        std::memcpy(s.dac.data(), display.dac, s.dac.size());
    }
    s.videoMode     = display.videoMode;
    s.dotWidth      = display.dotWidth;
    s.biosCursorRow = display.biosCursorRow;
    s.biosCursorCol = display.biosCursorCol;
    // Only the rows that show count, so that drawing below them (the
    // viewer's virtual screen) is no change. A preset row scan of p lines
    // moves the picture up by p lines, bringing in p lines more at the bottom.
    int height     = std::max<int>(display.charHeight, 1);
    int shown      = s.rows + (s.presetRowScan + height - 1) / height;
    uint32_t bytes = static_cast<uint32_t>(std::min(shown, kSnapshotRows)) * kSnapshotColumns * 2u;
    uint32_t from  = (display.startAddress * 2u) % kTextBytes;
    bool blinking  = false;
    if (display.textMemory != nullptr) {
        uint32_t first = std::min(bytes, kTextBytes - from);
        std::memcpy(s.text.data(), display.textMemory + from, first);
        std::memcpy(s.text.data() + first, display.textMemory, bytes - first);
        for (uint32_t i = 1; i < bytes && !blinking; i += 2) {
            blinking = (s.text[i] & 0x80) != 0;
        }
    } else {
        bytes = 0;
    }
    std::memset(s.text.data() + bytes, 0, s.text.size() - bytes);
    bool anyBlink = display.cursorEnabled || (display.blinkEnabled && blinking);
    s.blinkPhase  = anyBlink ? display.frames / 8 : 0;
}

}  // namespace host
