#pragma once

#include <array>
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

namespace mem_detail {
// The memory itself, here so that the byte and word accessors below are
// inlined into the loops that interpret a picture; reached through them only.
extern std::array<uint8_t, kMemoryBytes> bytes;
// FFFF:FFFF is 10FFEFh, so every segment:offset lands inside `bytes`.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset)
{
    return (static_cast<uint32_t>(segment) << 4) + offset;
}
static_assert(Linear(0xFFFF, 0xFFFF) < kMemoryBytes);
}  // namespace mem_detail

inline uint8_t MemReadByte(uint16_t segment, uint16_t offset)
{
    return mem_detail::bytes[mem_detail::Linear(segment, offset)];
}
inline void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value)
{
    mem_detail::bytes[mem_detail::Linear(segment, offset)] = value;
}
// Little-endian; the high byte of a word at offset FFFFh is at offset 0.
inline uint16_t MemReadWord(uint16_t segment, uint16_t offset)
{
    uint8_t low  = MemReadByte(segment, offset);
    uint8_t high = MemReadByte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(low | (high << 8));
}
inline void MemWriteWord(uint16_t segment, uint16_t offset, uint16_t value)
{
    MemWriteByte(segment, offset, static_cast<uint8_t>(value));
    MemWriteByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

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
