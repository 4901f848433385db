#pragma once

#include <cstdint>

// The interpreter's virtual screen: colour text memory taken as 80-column
// rows that run on downwards (row 26 lies directly below row 25). Cell
// (column, row), both from 1, is at byte offset (row - 1) * 160 + (column - 1) * 2.
//
// A cursor on column 0 or row 0 (before the first AnsiGotoXY, or after a
// restore with nothing saved) is off the screen: a character written there
// moves the cursor as usual but stores nothing. A cell whose attribute byte
// would lie past the end of the 64 KiB segment (row 410 from column 49 on,
// and every row below) is dropped too, never wrapped over the top of the
// picture.

// The cursor and the highest row reached; the art viewer writes the cursor
// directly at line ends and reads the highest row as the picture's height.
extern uint16_t AnsiCol;     // NOLINT(readability-identifier-naming): shared by name
extern uint16_t AnsiRow;     // NOLINT(readability-identifier-naming)
extern uint16_t AnsiMaxRow;  // NOLINT(readability-identifier-naming)

constexpr uint16_t kAnsiColumns  = 80;
constexpr uint16_t kAnsiRowBytes = 160;

// Selects colour text memory and resets the cursor, the highest row and the
// parser's state to zero, as at program start.
void AnsiInit();
// A virtual screen of `rows` rows in conventional memory instead: row r
// (from 1) at segment + (r - 1) * 10, each row 160 bytes on a paragraph of
// its own. Cells below row `rows` are dropped, and erase-display blanks its
// rows 1-25 (1-50 in the 50-row mode) instead of the visible screen.
void AnsiUseBuffer(uint16_t segment, uint16_t rows);
// Colour text memory again, as AnsiInit selects it.
void AnsiUseTextMemory();
void AnsiGotoXY(uint8_t col, int32_t row);
// BEL beeps for 75 ms the first time after this (and after AnsiInit) and is
// silent after that: a file of bells would otherwise hold the viewer 75 ms a
// bell, the keys typed meanwhile waiting. The viewer re-arms it per picture.
void AnsiRearmBell();
// The character writer: control characters act, every other byte is a glyph.
void AnsiPutChar(uint8_t ch);
void AnsiBackspace();
// TAB, which the parser handles without the character writer.
void AnsiTab();
void AnsiEraseDisplay();
void AnsiEraseLine();

// Where a cell lies in the segment, or -1 when it is off the virtual screen.
int32_t AnsiCellOffset(uint16_t col, uint16_t row);
// The column a TAB moves to from `col` (a stop every 8 columns); 81 and
// above mean column 1 of the next row.
uint16_t AnsiTabStop(uint16_t col);
