#pragma once

#include <cstdint>

// DOS memory blocks (48h, 49h, 4Ah): a chain of memory control blocks in
// conventional memory from kArenaFirst up to the 640 KiB line. Each block is
// one paragraph of header ('M', or 'Z' for the last; owner PSP, 0 when free;
// size in paragraphs) followed by its data.
namespace pc {

constexpr uint16_t kArenaFirst = 0x1800;  // above the program's data segment
constexpr uint16_t kArenaEnd   = 0xA000;  // 640 KiB

void DosArenaPowerOn();
// The owner of new blocks: the running program's PSP.
void DosArenaSetOwner(uint16_t psp);

// 0 and the block's data segment; or 8 with the largest free block in
// `largest`, or 7 when the chain is broken.
uint16_t DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
// 0, or 9 when `segment` is not the data of a block in use.
uint16_t DosFree(uint16_t segment);
// 0; 8 with the most the block can have in `largest`; or 9.
uint16_t DosResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);

}  // namespace pc
