/*
 * Turns a display snapshot into a grid of cells with resolved colours and a cursor, cut to the
 * terminal's height. FrameBuild fills every row, then places the cursor, then cuts; the cut comes
 * last because the row to leave out depends on where the cursor is shown. That choice reads the
 * snapshot's attributes, not the finished cells.
 */
#include "host/terminal/term_frame.h"

namespace host::terminal {

namespace {

// The attribute colour (0-15) a cell shows when it shows no glyph, or -1.
// Attribute colours, not what the palette and DAC make of them: a fade or
// blink's hidden phase does not change which row is blank.
int PlainColour(const Snapshot& s, int cell)
{
    uint8_t ch   = s.text[cell * 2];
    uint8_t attr = s.text[cell * 2 + 1];
    int fg       = attr & 0x0F;
    int bg       = s.blinkEnabled ? (attr >> 4) & 7 : attr >> 4;
    if (ch == 0x00 || ch == 0x20 || ch == 0xFF || fg == bg) {
        return bg;
    }
    return ch == 0xDB ? fg : -1;
}

bool OneColourRow(const Snapshot& s, int row)
{
    // A -1 in column 0 ends the loop at once. Spaces on blue and full blocks in blue count as the
    // same colour.
    int colour = PlainColour(s, row * kColumns);
    for (int col = 1; col < kColumns && colour >= 0; ++col) {
        if (PlainColour(s, row * kColumns + col) != colour) {
            return false;
        }
    }
    return colour >= 0;
}

void LeaveOutRow(Frame& f, int row)
{
    // Goes from the top so that no row is overwritten before it is copied. f.rows must still be
    // the full count here; the last row stays doubled until FrameBuild shortens the frame.
    for (int r = row; r + 1 < f.rows; ++r) {
        for (int col = 0; col < kColumns; ++col) {
            f.At(r, col) = f.At(r + 1, col);
        }
    }
    f.leftOut = row;
    if (f.cursorVisible && f.cursorRow > row) {
        --f.cursorRow;
    }
}

}  // namespace

int FrameRowToLeaveOut(const Snapshot& s, int cursorRow)
{
    for (int row = 0; row < s.rows; ++row) {
        if (row != cursorRow && OneColourRow(s, row)) {
            return row;
        }
    }
    return cursorRow == 0 ? s.rows - 1 : 0;
}

bool FrameBlinkOn(uint64_t frames)
{
    // Frames 0-15 show, 16-31 hide, 32 shows again.
    return (frames / 16) % 2 == 0;
}

void FrameBuild(const Snapshot& s, bool blinkOn, const FrameOptions& options, Frame& frame)
{
    std::array<uint32_t, 16> codes{};
    for (int i = 0; i < 16; ++i) {
        codes[i] = ColourCode(ColourOfIndex(s.palette.data(), s.dac.data(), i), options.colour);
    }
    frame.black        = ColourCode(Rgb{}, options.colour);
    frame.rows         = s.rows;
    frame.leftOut      = -1;
    frame.startAddress = s.startAddress;
    frame.blinks       = false;
    for (int i = 0; i < frame.rows * kColumns; ++i) {
        uint8_t ch   = s.text[i * 2];
        uint8_t attr = s.text[i * 2 + 1];
        Cell cell;
        cell.fg = codes[attr & 0x0F];
        // With blinking enabled bit 7 blinks and the background has 8 colours.
        cell.bg       = codes[s.blinkEnabled ? (attr >> 4) & 7 : attr >> 4];
        bool blinking = s.blinkEnabled && (attr & 0x80) != 0;
        // Compares resolved codes, so two attribute colours that the DAC or the colour mode makes
        // equal also give a blank.
        bool blank    = ch == 0x00 || ch == 0x20 || ch == 0xFF || cell.fg == cell.bg;
        // Set in the hidden phase as well; otherwise the host would take the frame for a still one
        // and not wake to bring the characters back.
        frame.blinks  = frame.blinks || (blinking && !blank);
        if (blank || (blinking && !blinkOn)) {
            cell.ch = ' ';
        } else if (ch == 0xDB && options.blockAsSpace) {
            cell.ch = ' ';
            cell.bg = cell.fg;
        } else {
            cell.ch = ch;
        }
        frame.cells[i] = cell;
    }
    // The cursor: the CRTC shows it when enabled with start <= end inside the
    // character cell, at its address counted from the display start.
    frame.cursorVisible = false;
    if (s.cursorEnabled && s.cursorStart <= s.cursorEnd && s.cursorStart < s.charHeight) {
        // The mask turns a cursor before the start into a large offset that fails the range test:
        // start 80, cursor 79 gives 32767.
        int rel = (s.cursorAddress - s.startAddress) & 0x7FFF;
        if (rel < frame.rows * kColumns) {
            frame.cursorVisible = true;
            frame.cursorRow     = rel / kColumns;
            frame.cursorCol     = rel % kColumns;
            int end             = s.cursorEnd < s.charHeight ? s.cursorEnd : s.charHeight - 1;
            int height          = end - s.cursorStart + 1;
            frame.cursorShape   = height * 2 >= s.charHeight ? CursorShape::CursorBlock
                                                             : CursorShape::CursorUnderline;
        }
    }
    int shown = options.maxRows < frame.rows ? options.maxRows : frame.rows;
    if (shown < 0) {
        shown = 0;
    }
    if (frame.rows == 25 && shown == 24) {
        LeaveOutRow(frame, FrameRowToLeaveOut(s, frame.cursorVisible ? frame.cursorRow : -1));
    }
    frame.rows = shown;
    if (frame.cursorVisible && frame.cursorRow >= shown) {
        frame.cursorVisible = false;
    }
}

int FrameBiosCursorRow(const Snapshot& s)
{
    return s.biosCursorRow;
}

int FrameBiosCursorCol(const Snapshot& s)
{
    return s.biosCursorCol;
}

}  // namespace host::terminal
