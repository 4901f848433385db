#pragma once

#include <cstdint>

// DOS memory blocks for the programs. The DOS error code's low byte goes
// into the registered 8-bit error variable (0 on success).

// Registers the unit's own variable and reserves the screen-save buffer;
// both programs call it at start-up.
void DosMemoryInit();
void DosSetErrorVar(uint8_t& error);

// A block of `kilobytes` (64 paragraphs each); segment 0 on failure. Sizes
// whose paragraphs do not fit in 16 bits are refused as too large.
uint8_t DosAllocateBlock(uint16_t kilobytes, uint16_t& segment);
uint8_t DosFreeBlock(uint16_t segment);
// The largest block DOS could give, in bytes (all 640 KiB when it grants
// that much); the error variable becomes 0.
uint32_t DosLargestFreeBlock();
uint32_t DosLargestFreeKilobytes();
