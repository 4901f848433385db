/*
 * Fills both built-in fonts from the glyph tables, and derives an 8-line glyph from a 16-line one
 * by merging line pairs.
 */
#include "host/render/font.h"

#include "host/render/vga_glyphs.h"

#include <algorithm>

namespace host::render {

void FontBuiltIn(Font& font16, Font& font8)
{
    font16.height = 16;
    font8.height  = 8;
    for (int c = 0; c < 256; c++) {
        font16.glyphs[c] = {};
        font8.glyphs[c]  = {};
        std::copy(kVgaGlyphs16[c], kVgaGlyphs16[c] + 16, font16.glyphs[c].begin());
        std::copy(kVgaGlyphs8[c], kVgaGlyphs8[c] + 8, font8.glyphs[c].begin());
        font16.source[c] = SourceBuiltIn;
        font8.source[c]  = SourceBuiltIn;
    }
}

std::array<uint8_t, kMaxGlyphHeight> FontSqueeze(const std::array<uint8_t, kMaxGlyphHeight>& tall)
{
    std::array<uint8_t, kMaxGlyphHeight> out{};
    for (int r = 0; r < 8; r++) {
        out[r] = tall[2 * r] | tall[2 * r + 1];
    }
    return out;
}

}  // namespace host::render
