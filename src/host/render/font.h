#pragma once

#include <array>
#include <cstdint>

// The code page 437 fonts the rasteriser draws with: the IBM VGA glyphs built
// in, or others a caller hands it (the console fonts of render_files).
namespace host::render {

constexpr int kMaxGlyphHeight = 16;

// Where each glyph of a code page 437 font came from.
enum GlyphSource : uint8_t {
    SourceMissing,  // no source had it: blank
    SourcePrimary,  // the font named first for this height
    SourceFill,     // a later font of the same height
    SourceScaled,   // the 8x16 glyph squeezed to 8 lines
    SourceBuiltIn,  // the built-in VGA glyphs
};

// 256 glyphs in code page 437 order, one byte a scan line (bit 7 leftmost).
struct Font {
    int height = 0;
    std::array<std::array<uint8_t, kMaxGlyphHeight>, 256> glyphs{};
    std::array<GlyphSource, 256> source{};
};

// The built-in IBM VGA 8x16 and 8x8 glyphs.
void FontBuiltIn(Font& font16, Font& font8);
// The 8x16 glyph squeezed to 8 scan lines, each line the union of two.
std::array<uint8_t, kMaxGlyphHeight> FontSqueeze(const std::array<uint8_t, kMaxGlyphHeight>& tall);

}  // namespace host::render
