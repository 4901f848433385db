#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The fonts the rasteriser draws with: the IBM VGA glyphs built in, or Linux
// PSF console fonts read at run time from a folder the user names, mapped to
// code page 437 through their Unicode tables.
namespace host::render {

constexpr int kMaxGlyphHeight = 16;
// Where console-data installs its fonts, for QUIB_FONT_DIR to name.
constexpr const char* kConsoleFontDir = "/usr/share/consolefonts";

// A PSF1 or PSF2 font as the file holds it.
struct PsfFont {
    int width       = 0;
    int height      = 0;
    int glyphCount  = 0;
    int bytesPerRow = 0;
    std::vector<uint8_t> bitmaps;  // glyphCount x height rows of bytesPerRow bytes
    // Code point to glyph, sorted by code point; the first glyph listed wins.
    std::vector<std::pair<char32_t, int>> unicode;
};

// Parses a PSF1 or PSF2 image (already decompressed); false with a reason.
bool PsfParse(std::span<const uint8_t> data, PsfFont& font, std::string& error);
// Reads a font file, gzip-compressed or plain; false with a reason.
bool PsfLoad(const std::string& path, PsfFont& font, std::string& error);
// The glyph the font's Unicode table gives for u, or -1.
int PsfGlyphFor(const PsfFont& font, char32_t u);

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

// The folder console fonts are read from: $QUIB_FONT_DIR, or empty when it is
// unset or empty, which means the built-in VGA glyphs.
std::string FontDir();
// The built-in IBM VGA 8x16 and 8x8 glyphs.
void FontBuiltIn(Font& font16, Font& font8);
// Builds the 8x16 and 8x8 code page 437 fonts from the files in dir; false
// with a one-line reason naming the missing or unusable file.
bool FontLoadAll(const std::string& dir, Font& font16, Font& font8, std::string& error);
// The 8x16 glyph squeezed to 8 scan lines, each line the union of two.
std::array<uint8_t, kMaxGlyphHeight> FontSqueeze(const std::array<uint8_t, kMaxGlyphHeight>& tall);

}  // namespace host::render
