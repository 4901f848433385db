#pragma once

#include <cstdint>

// The SAUCE-aware viewer's virtual screen for tall pictures: kTallRows rows
// of 160 bytes in conventional memory, asked of DOS (48h) for each picture.
// The interpreter draws into it; the display then shows a window of it
// through text memory, which holds 409 of its rows as a ring of 32768 cells
// (row r from cell (r - 1) * 80, wrapping at the end of the segment as the
// CRT controller's addresses do). Rows are copied into the ring ahead of the
// window, so a frame never shows a row that is not there yet.

constexpr uint16_t kTallRows = 3000;
// The rows the ring holds at once: 409 x 80 cells fit in 32768.
constexpr uint16_t kRingRows = 0x8000 / 80;

// The first cell of picture row `row` (from 1) in the ring; also the start
// address that puts the row at the top of the display.
uint16_t TallRingCell(uint32_t row);

// Asks DOS for the buffer; false when DOS has not that much memory (the
// picture is then viewed in text memory as always).
bool TallOpen();
// Zeroes the whole buffer, before each load (DOS gives memory as it was).
void TallClear();
// Gives the buffer back to DOS.
void TallClose();
uint16_t TallSegment();
// Forgets which rows the ring holds (text memory was cleared).
void TallForgetRing();
// Makes sure rows first..last (at most kRingRows of them) are in the ring,
// copying only those it lacks; rows past the buffer show as empty cells.
void TallShowRows(int32_t first, int32_t last);
