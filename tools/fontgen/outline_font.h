#pragma once

#include <array>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdint>
#include <string>

// Pixel fonts stored as outlines (TrueType), drawn through FreeType at their
// native size, where every outline edge falls on a pixel edge, into 256
// glyphs in code page 437 order.
namespace fontgen {

constexpr int kGlyphWidth     = 8;
constexpr int kMaxGlyphHeight = 16;

struct GlyphTable {
    int height = 0;
    // One byte a scan line, bit 7 leftmost.
    std::array<std::array<uint8_t, kMaxGlyphHeight>, 256> glyphs{};
};

// Draws each byte's glyph (its code page 437 code point, else a look-alike)
// from the font file at `height` pixels, monochrome. False with a one-line
// reason when the file is unusable, its cell is not 8 x height, or a glyph is
// missing or reaches outside the cell.
// The face's glyph for byte c: its code point, a look-alike, or for FFh (the
// no-break space) the space; 0 when the face has none.
FT_UInt GlyphIndex(FT_Face face, uint8_t c);

bool RenderCp437(const std::string& path, int height, GlyphTable& out, std::string& error);

}  // namespace fontgen
