#pragma once

#include "host/render/font.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Linux PSF console fonts, plain or gzip-compressed, read at run time from a
// folder the user names and mapped to code page 437 through their Unicode
// tables: the rasteriser's other glyphs besides the built-in VGA ones.
namespace host::render {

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

// The folder console fonts are read from: $QUIB_FONT_DIR, or empty when it is
// unset or empty, which means the built-in VGA glyphs.
std::string FontDir();
// Builds the 8x16 and 8x8 code page 437 fonts from the files in dir; false
// with a one-line reason naming the missing or unusable file.
bool FontLoadAll(const std::string& dir, Font& font16, Font& font8, std::string& error);
// Hands the rasteriser the console fonts of FontDir() when it names a folder
// (else it keeps the built-in VGA glyphs); false with a one-line reason when
// those are missing or unusable.
bool LoadFonts(std::string& error);

}  // namespace host::render
