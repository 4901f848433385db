#pragma once

#include <cstdint>

// The IBM VGA's own glyphs in code page 437 order, one byte a scan line (bit 7
// leftmost): generated at build time from the fonts-pc package's outline
// fonts, which reproduce the character ROM pixel for pixel.
namespace host::render {

// The 8x16 set (Px_IBM_VGA8), for 16-line characters.
extern const uint8_t kVgaGlyphs16[256][16];
// The 8x8 set (Px_IBM_CGA: the same 8x8 glyphs the VGA ROM holds).
extern const uint8_t kVgaGlyphs8[256][8];

}  // namespace host::render
