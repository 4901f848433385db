#include "host/render/render.h"

#include <algorithm>
#include <array>

namespace host::render {
namespace {

constexpr int kColumns          = kCellColumns;
constexpr uint16_t kCellMask    = 0x7FFF;  // 32768 cells: the 64 KiB text segment
constexpr uint16_t kNinthColumn = 0x100;
constexpr uint32_t kOpaque      = 0xFF000000;
// VGA frame counters: the character blink toggles every 16 frames, the
// cursor blink every 8.
constexpr int kCharBlinkShift   = 4;
constexpr int kCursorBlinkShift = 3;

// For each glyph byte, the 8 pixels as all-ones or all-zero masks, so one
// cell row is bg ^ ((fg ^ bg) & mask) without a branch per pixel.
constexpr auto kPixelMasks = [] {
    std::array<std::array<uint32_t, 8>, 256> m{};
    for (int b = 0; b < 256; b++) {
        for (int i = 0; i < 8; i++) {
            m[b][i] = (b & (0x80 >> i)) ? 0xFFFFFFFFu : 0u;
        }
    }
    return m;
}();
static_assert(kPixelMasks.size() == 256);

// A cell row as drawn: the glyph byte, and bit 8 for the ninth column.
using CellRows = std::array<std::array<uint16_t, kMaxGlyphHeight>, 256>;

struct RenderState {
    bool loaded = false;
    Font fonts[2];        // [0] 8x16, [1] 8x8
    CellRows cells[2]{};  // the same glyphs with the ninth column worked out
};
RenderState state;

int FontIndex(int charHeight)
{
    return charHeight <= 8 ? 1 : 0;
}

// The ninth column repeats the eighth for the line-drawing characters
// C0h-DFh, so horizontal lines join; it is background for every other one.
bool RepeatsEighthColumn(int c)
{
    return c >= 0xC0 && c <= 0xDF;
}

void BuildCellRows(const Font& font, CellRows& out)
{
    for (int c = 0; c < 256; c++) {
        for (int line = 0; line < kMaxGlyphHeight; line++) {
            uint8_t bits = font.glyphs[c][line];
            bool ninth   = RepeatsEighthColumn(c) && (bits & 1);
            out[c][line] = static_cast<uint16_t>(bits | (ninth ? kNinthColumn : 0));
        }
    }
}

// The DAC holds 6 bits a primary; the top bits repeat into the bottom two so
// that 3Fh gives FFh.
uint32_t DacColour(const uint8_t* dac, uint8_t index)
{
    auto eight = [](uint8_t v) {
        v &= 0x3F;
        return static_cast<uint32_t>((v << 2) | (v >> 4));
    };
    const uint8_t* rgb = dac + index * 3;
    return kOpaque | (eight(rgb[0]) << 16) | (eight(rgb[1]) << 8) | eight(rgb[2]);
}

// One scan line of a cell, 8 or 9 pixels: with the 8-dot clock the ninth
// column is not drawn at all.
template <int kCellWidth>
inline void DrawCellRow(uint32_t* out, uint16_t bits, uint32_t fg, uint32_t bg)
{
    const uint32_t* mask = kPixelMasks[bits & 0xFF].data();
    uint32_t diff        = fg ^ bg;
    for (int i = 0; i < 8; i++) {
        out[i] = bg ^ (diff & mask[i]);
    }
    if constexpr (kCellWidth == 9) {
        out[8] = (bits & kNinthColumn) ? fg : bg;
    }
}

// The built-in glyphs, unless UseFonts came first.
void LoadBuiltInOnce()
{
    if (!state.loaded) {
        Font font16;
        Font font8;
        FontBuiltIn(font16, font8);
        UseFonts(font16, font8);
    }
}

}  // namespace

void UseFonts(const Font& font16, const Font& font8)
{
    state.fonts[0] = font16;
    state.fonts[1] = font8;
    BuildCellRows(state.fonts[0], state.cells[0]);
    BuildCellRows(state.fonts[1], state.cells[1]);
    state.loaded = true;
}

const Font& LoadedFont(int charHeight)
{
    LoadBuiltInOnce();
    return state.fonts[FontIndex(charHeight)];
}

// The 16 text colours: attribute palette register, then the DAC entry.
void TextColours(const Display& d, uint32_t* colours)
{
    for (int i = 0; i < 16; i++) {
        colours[i] = DacColour(d.dac, d.attributePalette[i]);
    }
}

namespace {

constexpr CellLine kGlyphBits = 0x1FF;

CellLine CellColours(int foreground, int background)
{
    return static_cast<CellLine>(foreground) << kCellForegroundShift |
           static_cast<CellLine>(background) << kCellBackgroundShift;
}

// The rasteriser proper: the cell lines of each scan line from firstLine
// (counted from the first scan line of the row at the start address), 80
// at a time into `out`, each line `step` cell lines after the one before
// (0: the same 80 again), and handed to `line`.
template <typename LineFn>
void ForEachLine(const Display& d, int firstLine, int lineCount, CellLine* out, size_t step,
                 LineFn&& line)
{
    LoadBuiltInOnce();
    const int font        = FontIndex(d.charHeight);
    const int height      = font == 1 ? 8 : 16;
    const CellRows& cells = state.cells[font];
    // With blink enabled, attribute bit 7 blinks the foreground and the
    // background has only 8 colours; without it, bit 7 brightens the
    // background.
    const bool charsHidden       = d.blinkEnabled && ((d.frames >> kCharBlinkShift) & 1) != 0;
    const uint8_t backgroundMask = d.blinkEnabled ? 0x07 : 0x0F;

    // The cursor's cell, counted from the start address as the display reads.
    const int cursorEnd   = std::min<int>(d.cursorEnd & 0x1F, height - 1);
    const int cursorStart = d.cursorStart & 0x1F;
    const bool cursorShown =
        d.cursorEnabled && cursorStart <= cursorEnd && ((d.frames >> kCursorBlinkShift) & 1) == 0;
    const int cursorOffset = (d.cursorAddress - d.startAddress) & kCellMask;
    const int cursorRow    = cursorOffset / kColumns;
    const int cursorColumn = cursorOffset % kColumns;

    const int lastLine = firstLine + lineCount;  // exclusive
    for (int row = firstLine / height; row * height < lastLine; row++) {
        // Colours and glyphs of the row's 80 cells, then its scan lines.
        CellLine colours[kColumns];
        const std::array<uint16_t, kMaxGlyphHeight>* glyph[kColumns];
        CellLine cursor = 0xFF;
        const int base  = d.startAddress + row * kColumns;
        for (int col = 0; col < kColumns; col++) {
            const uint8_t* cell = d.textMemory + 2 * ((base + col) & kCellMask);
            uint8_t attr        = cell[1];
            int bg              = (attr >> 4) & backgroundMask;
            int fg              = charsHidden && (attr & 0x80) ? bg : attr & 0x0F;
            colours[col]        = CellColours(fg, bg);
            glyph[col]          = &cells[cell[0]];
            if (row == cursorRow && col == cursorColumn) {
                cursor |= CellColours(attr & 0x0F, bg);
                cursor |= RepeatsEighthColumn(cell[0]) ? kNinthColumn : 0;
            }
        }
        const int from = std::max(firstLine - row * height, 0);
        const int to   = std::min(lastLine - row * height, height);
        for (int at = from; at < to; at++) {
            for (int col = 0; col < kColumns; col++) {
                out[col] = colours[col] | (*glyph[col])[at];
            }
            if (cursorShown && row == cursorRow && at >= cursorStart && at <= cursorEnd) {
                out[cursorColumn] = cursor;
            }
            line(static_cast<const CellLine*>(out));
            out += step;
        }
    }
}

template <int kCellWidth>
void DrawCellLines(const Display& d, const uint32_t* colours, int firstLine, int lineCount,
                   uint32_t* pixels, int stride)
{
    uint32_t* out = pixels;
    CellLine line[kColumns];
    ForEachLine(d, firstLine, lineCount, line, 0, [&](const CellLine* cellLines) {
        for (int col = 0; col < kColumns; col++) {
            CellLine c = cellLines[col];
            DrawCellRow<kCellWidth>(out + col * kCellWidth, static_cast<uint16_t>(c & kGlyphBits),
                                    colours[CellForeground(c)], colours[CellBackground(c)]);
        }
        out += stride;
    });
}

}  // namespace

int RasterWidth(const Display& display)
{
    return display.dotWidth == 8 ? 8 * kColumns : kWidth;
}

// The rasteriser proper, drawing each of the 16 text colours as the value
// `colours` gives it: the colour itself, or its index for a palette PNG.
void DrawLines(const Display& d, const uint32_t* colours, int firstLine, int lineCount,
               uint32_t* pixels, int stride)
{
    if (d.dotWidth == 8) {
        DrawCellLines<8>(d, colours, firstLine, lineCount, pixels, stride);
    } else {
        DrawCellLines<9>(d, colours, firstLine, lineCount, pixels, stride);
    }
}

namespace {

void DrawOrBlank(const Display& d, int firstLine, int lineCount, uint32_t* pixels, int stride)
{
    if (lineCount <= 0) {
        return;
    }
    if (d.textMemory == nullptr || d.attributePalette == nullptr || d.dac == nullptr ||
        firstLine < 0) {
        for (int y = 0; y < lineCount; y++) {
            uint32_t* line = pixels + static_cast<size_t>(y) * stride;
            std::fill(line, line + RasterWidth(d), kOpaque);
        }
        return;
    }
    uint32_t colours[16];
    TextColours(d, colours);
    DrawLines(d, colours, firstLine, lineCount, pixels, stride);
}

}  // namespace

void RasterizeLines(const Display& d, int firstLine, int lineCount, uint32_t* pixels)
{
    DrawOrBlank(d, firstLine, lineCount, pixels, RasterWidth(d));
}

void Rasterize(const Display& display, uint32_t* pixels, int stride)
{
    DrawOrBlank(display, display.presetRowScan & 0x1F, kHeight, pixels,
                stride > 0 ? stride : RasterWidth(display));
}

void RasterizeCellLines(const Display& d, CellLine* lines, uint32_t* colours)
{
    if (d.textMemory == nullptr || d.attributePalette == nullptr || d.dac == nullptr) {
        std::fill(lines, lines + kHeight * kCellColumns, CellLine{0});
        std::fill(colours, colours + 16, kOpaque);
        return;
    }
    TextColours(d, colours);
    ForEachLine(d, d.presetRowScan & 0x1F, kHeight, lines, kCellColumns, [](const CellLine*) {});
}

void RasterizeRows(const Display& display, int firstRow, int rowCount, uint32_t* pixels)
{
    int height = FontIndex(display.charHeight) == 1 ? 8 : 16;
    RasterizeLines(display, firstRow * height, rowCount * height, pixels);
}

}  // namespace host::render
