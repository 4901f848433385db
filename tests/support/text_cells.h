#pragma once

#include "pc/memory.h"

#include <cstdint>

// Cells of colour text memory by 1-based row and column, for tests.
inline uint16_t CellAt(int row, int column)
{
    return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

inline uint16_t WordAt(int row, int column)
{
    return pc::MemReadWord(pc::kColourTextSegment, CellAt(row, column));
}

// The word FillRows puts in every cell of a row: its letter, its number as
// the attribute, so that a moved row is told by its cells.
inline uint16_t RowWord(int row)
{
    return static_cast<uint16_t>(row << 8 | ('A' + (row - 1) % 26));
}

inline void FillRows(int rows)
{
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= 80; ++c) {
            pc::MemWriteWord(pc::kColourTextSegment, CellAt(r, c), RowWord(r));
        }
    }
}
