#pragma once

#include "viewer/picture_loader.h"

#include <cstdint>

// The art viewer: loads the file named by `selectedName` into text memory
// through the ANSI interpreter and scrolls it by moving the display start,
// scan line by scan line in 80x25 and row by row in 80x50.

// Shows the picture until Esc or Enter; F2 reloads it in the other mode.
// Leaves in 80x25 with the display start at 0 and text memory cleared.
void ViewFile();
// Programs the display start for position `p` (scan lines, 16 a text row)
// and waits for one vertical retrace; only in view modes 1 and 2.
void SetScrollPosition(uint16_t p);
// Scroll 8 scan lines a frame down to the end, then back to the top; a key
// stops either where it is and stays waiting.
void AutoScrollDown();
void AutoScrollUp();

// The rows the 64 KiB text segment holds in full: a cursor moved further
// (TAB, cursor commands) reaches rows whose cells are dropped.
constexpr uint16_t kTextSegmentRows = 0x10000 / 160;

// The pure parts of one frame of the scroll loop.
constexpr int8_t kMaxKeySpeed     = 15;  // Up and Down stay within -15..15
constexpr int8_t kPageSpeed       = 20;  // PgUp and PgDn set -20 and 20
constexpr uint8_t kFrictionFrames = 10;

struct ScrollMotion {
    int32_t position     = 0;
    int8_t speed         = 0;
    uint8_t frameCounter = 0;
};

// The speed after the extended key of this frame (0 for none).
int8_t ScrollSpeedAfterKey(int8_t speed, uint8_t extendedKey);
// The rows scrolled over after loading: the highest row reached, but no
// more than the picture's memory holds (a TAB or cursor command moves
// further): text memory, or the SAUCE-aware viewer's tall buffer.
uint16_t ScrollHeight(uint16_t highestRow, uint16_t rowsHeld = kTextSegmentRows);
// The last position of a picture `highestRow` rows high.
int32_t ScrollLimit(uint16_t highestRow);
// The speed at either end: reversed and halved (toward zero) when bouncy.
int8_t BounceSpeed(int8_t speed, bool bouncy);
// Moves by the speed, applies friction every tenth frame and stops or
// bounces at the ends.
ScrollMotion ScrollStep(ScrollMotion motion, uint16_t highestRow, bool bouncy);
