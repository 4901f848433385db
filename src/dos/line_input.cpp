/*
 * Reads keys in a loop and builds a line from them, echoing each accepted one at the cursor. While
 * typing goes on, count tracks the line; text.length is set once at the end, so backspace and Esc
 * just lower count. Keys that are not accepted are dropped without an echo.
 */
#include "dos/line_input.h"

#include "pc/key_codes.h"
#include "pc/memory.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"

namespace {

// Rows and columns count from 1, with 2 bytes a cell and 160 a row: row 2, column 3 lies at 160 +
// 4 = 164.
uint16_t CellOffset(uint8_t row, uint8_t column)
{
    return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

bool Accepts(uint8_t kind, uint16_t key)
{
    if (key >= '0' && key <= '9') {
        return true;
    }
    // Key codes above 255 do not fit a character and are refused in all modes.
    return kind <= kLineInputAsTyped && key >= 32 && key <= 255;
}

}  // namespace

ShortString<255> LineInput(uint8_t maxLength, uint8_t inputMode)
{
    uint8_t kind     = inputMode & 0x0F;
    bool restoreCell = (inputMode & kLineInputRestoreCell) != 0;
    ShortString<255> text;
    int count = 0;

    uint16_t start     = CellOffset(CursorRow(), CursorCol());
    // Read before the first echo can overwrite it; this one cell is put back at each position
    // erased.
    uint16_t savedCell = pc::MemReadWord(pc::kColourTextSegment, start);

    for (;;) {
        uint16_t key = ReadKeyCode();
        if (key == pc::kCharBackspace) {
            if (count == 0) {
                continue;
            }
            if (restoreCell) {
                // The cursor moves first, so the offset computed next is that of the character
                // being erased.
                SetCursorRC(CursorRow(), static_cast<uint16_t>(CursorCol() - 1));
                pc::MemWriteWord(pc::kColourTextSegment, CellOffset(CursorRow(), CursorCol()),
                                 savedCell);
            } else {
                PipeWrite("\b");  // back one cell, a blank in PipeAttr, cursor stays on it
            }
            --count;
        } else if (key == pc::kCharEnter) {
            break;
        } else if (key == pc::kCharEsc) {
            count = 0;  // what was typed stays on the screen
            // The test against maxLength, at most 255 by its type, keeps count within text.chars.
            break;
        } else if (count < maxLength && Accepts(kind, key)) {
            uint8_t c = static_cast<uint8_t>(key);
            if (kind == kLineInputCapitals && c >= 'a' && c <= 'z') {
                c = static_cast<uint8_t>(c - 32);
            }
            text.chars[static_cast<std::size_t>(count)] = c;
            ++count;
            ShortString<255> echo;
            echo.Append(c);
            PipeWrite(echo);
        }
    }
    text.length = static_cast<uint8_t>(count);
    return text;
}
