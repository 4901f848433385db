#pragma once

#include <cstdint>

// The video BIOS's pure decisions, apart so that their tests need no machine.
namespace pc {

// The CRTC cursor lines for a cursor shape given in the lines of an 8-line
// cell, as the VGA BIOS scales it to the character height in use: the
// underline 6-7 becomes 13-14 in a 16-line cell. Returns start << 8 | end.
uint16_t VideoScaleCursor(uint8_t start, uint8_t end, uint8_t charHeight);

}  // namespace pc
