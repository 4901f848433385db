#pragma once

#include "host/display.h"
#include "host/snapshot.h"
#include "host/terminal/term_colour.h"

#include <array>
#include <cstdint>

// One picture as a terminal can show it: 80 columns of cells with resolved
// colours, taken from a snapshot of the display (host/snapshot.h).
namespace host::terminal {

constexpr int kColumns     = 80;
constexpr int kMaxRows     = 50;
constexpr int kMinTermRows = 24;  // smaller terminals get a notice instead

// Colour codes (term_colour) plus one that no real colour has.
constexpr uint32_t kUnknownColour = 0xFE000000;  // what the terminal shows is not known

struct Cell {
    uint8_t ch  = ' ';
    uint32_t fg = kUnknownColour;
    uint32_t bg = kUnknownColour;

    bool operator==(const Cell&) const = default;
};

enum class CursorShape : uint8_t { CursorUnderline, CursorBlock };

struct Frame {
    int rows = 25;
    std::array<Cell, kMaxRows * kColumns> cells{};
    bool cursorVisible      = false;
    int cursorRow           = 0;  // 0-based, on the screen
    int cursorCol           = 0;
    CursorShape cursorShape = CursorShape::CursorUnderline;
    uint16_t startAddress   = 0;
    uint32_t black          = 0;      // the code of black in this frame's colour mode
    int leftOut             = -1;     // the display row not shown (a terminal one row short), or -1
    bool blinks             = false;  // some shown cell blinks: the picture changes every 16 frames

    Cell& At(int row, int col)
    {
        return cells[row * kColumns + col];
    }
    const Cell& At(int row, int col) const
    {
        return cells[row * kColumns + col];
    }
};

struct FrameOptions {
    ColourMode colour = ColourMode::ColourTrue;
    bool blockAsSpace = false;     // ASCII charset: a full block becomes a space in its colour
    int maxRows       = kMaxRows;  // the terminal's height
};

// Blink as the VGA does it: with blinking enabled, attribute bit 7 shows the
// foreground 16 frames and hides it 16 frames.
bool FrameBlinkOn(uint64_t frames);

// Builds the frame. Every cell carries the foreground and background of its
// attribute; a blank cell (space, 00h, FFh, a glyph in its own background
// colour, blink's hidden phase) is a space.
//
// A terminal of fewer rows than the mode shows the rows from the top; one
// row short of 25, it leaves out one row so that nothing that matters is
// lost: the first row that is one attribute colour across the whole width
// (not the cursor's), else row 1 (the bar of every built-in screen), or row 25 when
// the cursor is on row 1.
void FrameBuild(const Snapshot& snapshot, bool blinkOn, const FrameOptions& options, Frame& frame);

// The row FrameBuild leaves out of a 25-row snapshot for a terminal of 24
// rows, 0-based; `cursorRow` is the shown cursor's row, or -1.
int FrameRowToLeaveOut(const Snapshot& snapshot, int cursorRow);

// The BIOS cursor of page 0 in the snapshot, 0-based.
int FrameBiosCursorRow(const Snapshot& snapshot);
int FrameBiosCursorCol(const Snapshot& snapshot);

}  // namespace host::terminal
