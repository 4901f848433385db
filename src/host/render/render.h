#pragma once

#include "host/display.h"
#include "host/render/font.h"

#include <cstdint>
#include <string>
#include <vector>

// The VGA rasteriser: 720x400 with 9-pixel cells, or 640x400 with the
// sequencer's 8-dot clock; colours through the attribute palette and the
// DAC. Shared by the window host and the `png` dump.
namespace host::render {

constexpr int kWidth  = 720;
constexpr int kHeight = 400;

// The pixels of a line: 640 with 8-dot characters, else 720.
int RasterWidth(const Display& display);

// Loads the fonts once: the built-in VGA glyphs, or the console fonts of
// FontDir() when it names a folder; false with a one-line reason when those
// are missing or unusable.
bool LoadFonts(std::string& error);
// The loaded code page 437 font for a character height (8, else 16); all
// blank before LoadFonts.
const Font& LoadedFont(int charHeight);

// Draws the display as the VGA would show it at this frame, into
// RasterWidth x 400 pixels of 0xAARRGGBB, `stride` pixels from one line to
// the next (0: RasterWidth).
void Rasterize(const Display& display, uint32_t* pixels, int stride = 0);
// Draws lineCount scan lines, RasterWidth pixels each, counted from the first scan
// line of the row at the start address (preset row scan not applied): a
// picture taller than the screen, or part of one.
void RasterizeLines(const Display& display, int firstLine, int lineCount, uint32_t* pixels);
// Draws rowCount whole text rows from row firstRow after the start address:
// RasterWidth x rowCount*charHeight pixels.
void RasterizeRows(const Display& display, int firstRow, int rowCount, uint32_t* pixels);

// Writes pixels (width x height, 0xAARRGGBB) as a PNG; false with a reason.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error);
// The rows RasterizeRows would draw, written as a PNG a band at a time: a
// whole picture without a buffer of its size. False with a reason.
bool WriteRowsPng(const std::string& path, const Display& display, int firstRow, int rowCount,
                  std::string& error);

}  // namespace host::render
