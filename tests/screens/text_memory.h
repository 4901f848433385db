#pragma once

#include "pc/memory.h"

#include <cstdint>

// The colour text segment seen as 32768 cells, filled with a value no
// picture writes, so that every cell a decoder touches stands out.
namespace screens_test {

constexpr uint16_t kUntouched = 0xE5FE;
constexpr int kCells          = 0x8000;

inline void FillTextMemory(uint16_t cell = kUntouched)
{
    for (int i = 0; i < kCells; ++i) {
        pc::MemWriteWord(pc::kColourTextSegment, static_cast<uint16_t>(2 * i), cell);
    }
}

inline uint16_t CellAt(uint16_t offset)
{
    return pc::MemReadWord(pc::kColourTextSegment, offset);
}

inline uint16_t CellAt(int row, int column)
{
    return CellAt(static_cast<uint16_t>(160 * row + 2 * column));
}

inline uint16_t MakeCell(uint8_t character, uint8_t attribute)
{
    return static_cast<uint16_t>(character | (attribute << 8));
}

}  // namespace screens_test
