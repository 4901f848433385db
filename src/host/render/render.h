#pragma once

#include "host/display.h"
#include "host/render/font.h"

#include <cstdint>

// The VGA rasteriser: 720x400 with 9-pixel cells, or 640x400 with the
// sequencer's 8-dot clock; colours through the attribute palette and the
// DAC. Shared by the window host, the headless host's `png` dump and the web
// host; it needs neither libpng nor zlib.
namespace host::render {

constexpr int kWidth       = 720;
constexpr int kHeight      = 400;
constexpr int kCellColumns = 80;

// One scan line of one cell, all that decides its pixels: bits 0-7 the
// glyph's eight pixels (bit 7 the leftmost), bit 8 the ninth column's, and
// the text colours (0-15) of the foreground and the background. The cursor
// and blinking are worked in.
using CellLine                     = uint32_t;
constexpr int kCellForegroundShift = 16;
constexpr int kCellBackgroundShift = 20;
constexpr int CellForeground(CellLine c)
{
    return static_cast<int>(c >> kCellForegroundShift) & 0x0F;
}
constexpr int CellBackground(CellLine c)
{
    return static_cast<int>(c >> kCellBackgroundShift) & 0x0F;
}

// The pixels of a line: 640 with 8-dot characters, else 720.
int RasterWidth(const Display& display);

// Draws with these fonts from now on instead of the built-in VGA glyphs.
void UseFonts(const Font& font16, const Font& font8);
// The code page 437 font drawn for a character height (8, else 16).
const Font& LoadedFont(int charHeight);

// Draws the display as the VGA would show it at this frame, into
// RasterWidth x 400 pixels of 0xAARRGGBB, `stride` pixels from one line to
// the next (0: RasterWidth).
void Rasterize(const Display& display, uint32_t* pixels, int stride = 0);
// What Rasterize draws, as 400 lines of 80 cell lines, and the 16 text
// colours as 0xAARRGGBB (all black, with every cell line 0, when the
// display has no memory yet).
void RasterizeCellLines(const Display& display, CellLine* lines, uint32_t* colours);
// The 16 text colours: attribute palette register, then the DAC entry.
void TextColours(const Display& display, uint32_t* colours);
// Draws lineCount scan lines, RasterWidth pixels each, counted from the first scan
// line of the row at the start address (preset row scan not applied): a
// picture taller than the screen, or part of one.
void RasterizeLines(const Display& display, int firstLine, int lineCount, uint32_t* pixels);
// Draws rowCount whole text rows from row firstRow after the start address:
// RasterWidth x rowCount*charHeight pixels.
void RasterizeRows(const Display& display, int firstRow, int rowCount, uint32_t* pixels);

}  // namespace host::render
