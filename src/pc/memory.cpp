#include "pc/memory.h"

#include "pc/machine_internal.h"

#include <array>
#include <cstring>

namespace pc {
namespace {

// Static data of the program lives in its own 64 KiB segment, below the DOS
// memory arena (see machine.h for the segments left free for it).
constexpr uint16_t kDataSegment = 0x0800;
constexpr uint32_t kDataBytes   = 0x10000;

struct MemoryState {
    std::array<uint8_t, kMemoryBytes> bytes{};
    uint32_t dataUsed = 0;  // bytes of the data segment handed out
    // Memory is all zero when the process starts, so the first power-on has
    // nothing to clear; clearing it anyway would touch every page of it, a
    // good part of the start of a process that draws one picture.
    bool used = false;
};

MemoryState g;

// FFFF:FFFF is 10FFEFh, so every segment:offset lands inside `bytes`.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset)
{
    return (static_cast<uint32_t>(segment) << 4) + offset;
}
static_assert(Linear(0xFFFF, 0xFFFF) < kMemoryBytes);
static_assert(Linear(kColourTextSegment, 0xFFFF) < kMemoryBytes);

}  // namespace

void MemPowerOn()
{
    if (g.used) {
        g.bytes.fill(0);
    }
    g.used     = true;
    g.dataUsed = 0;
}

uint8_t MemReadByte(uint16_t segment, uint16_t offset)
{
    return g.bytes[Linear(segment, offset)];
}

void MemWriteByte(uint16_t segment, uint16_t offset, uint8_t value)
{
    g.bytes[Linear(segment, offset)] = value;
}

uint16_t MemReadWord(uint16_t segment, uint16_t offset)
{
    uint8_t low  = MemReadByte(segment, offset);
    uint8_t high = MemReadByte(segment, static_cast<uint16_t>(offset + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

void MemWriteWord(uint16_t segment, uint16_t offset, uint16_t value)
{
    MemWriteByte(segment, offset, static_cast<uint8_t>(value));
    MemWriteByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void MemRead(FarPtr from, void* to, uint16_t count)
{
    auto* out = static_cast<uint8_t*>(to);
    // Two straight copies: up to the end of the segment, then from its start.
    uint32_t first = 0x10000 - from.offset;
    if (first > count) {
        first = count;
    }
    std::memcpy(out, &g.bytes[Linear(from.segment, from.offset)], first);
    std::memcpy(out + first, &g.bytes[Linear(from.segment, 0)], count - first);
}

void MemWrite(FarPtr to, const void* from, uint16_t count)
{
    const auto* in = static_cast<const uint8_t*>(from);
    uint32_t first = 0x10000 - to.offset;
    if (first > count) {
        first = count;
    }
    std::memcpy(&g.bytes[Linear(to.segment, to.offset)], in, first);
    std::memcpy(&g.bytes[Linear(to.segment, 0)], in + first, count - first);
}

const uint8_t* MemColourText()
{
    return &g.bytes[Linear(kColourTextSegment, 0)];
}

uint8_t* MemColourTextForWrite()
{
    return &g.bytes[Linear(kColourTextSegment, 0)];
}

const uint8_t* MemBiosData()
{
    return &g.bytes[Linear(kBdaSegment, 0)];
}

FarPtr MemReserveData(uint16_t bytes)
{
    uint32_t size = (static_cast<uint32_t>(bytes) + 15) & ~15u;
    if (size == 0) {
        size = 16;  // an empty request still gets a block of its own
    }
    if (g.dataUsed + size > kDataBytes) {
        return {};
    }
    // Each block starts at offset 0 of its own segment, so a buffer of up to
    // 64 KiB never wraps inside it.
    FarPtr p{static_cast<uint16_t>(kDataSegment + g.dataUsed / 16), 0};
    g.dataUsed += size;
    return p;
}

}  // namespace pc
