#pragma once

#include <cstdint>

// Real-mode memory: 1 MiB addressed by segment and offset, plus the 64 KiB
// above it that FFFF:FFFF can reach, so that no segment:offset leaves it.
// Offsets wrap at 16 bits inside their segment.
namespace pc {

constexpr uint16_t kBdaSegment        = 0x0040;
constexpr uint16_t kMonoTextSegment   = 0xB000;
constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint32_t kMemoryBytes       = 0x110000;

struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset  = 0;
};

uint8_t MemReadByte(uint16_t segment, uint16_t offset);
void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value);
// Little-endian; the high byte of a word at offset FFFFh is at offset 0.
uint16_t MemReadWord(uint16_t segment, uint16_t offset);
void MemWriteWord(uint16_t segment, uint16_t offset, uint16_t value);

// Copies between host memory and emulated memory, wrapping inside the segment.
void MemRead(FarPtr from, void* to, uint16_t count);
void MemWrite(FarPtr to, const void* from, uint16_t count);

// The 64 KiB colour text segment and the BIOS data area, for the display.
const uint8_t* MemColourText();
const uint8_t* MemBiosData();

// Static data of the running program that DOS and BIOS calls must address
// (name buffers, disk transfer areas). Reserved once at start-up from the
// program's data segment; paragraph-aligned, zero-filled. Returns a null
// pointer (0:0) when the data segment is full.
FarPtr MemReserveData(uint16_t bytes);

}  // namespace pc
