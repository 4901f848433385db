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
    uint32_t dataUsed = 0;  // bytes of the data segment handed out
    // Memory is all zero when the process starts, so the first power-on has
    // nothing to clear; clearing it anyway would touch every page of it, a
    // good part of the start of a process that draws one picture.
    bool used = false;
};

MemoryState g;

using mem_detail::Linear;
static_assert(Linear(kColourTextSegment, 0xFFFF) < kMemoryBytes);

}  // namespace

std::array<uint8_t, kMemoryBytes> mem_detail::bytes{};

void MemPowerOn()
{
    if (g.used) {
        mem_detail::bytes.fill(0);
    }
    g.used     = true;
    g.dataUsed = 0;
}

void MemRead(FarPtr from, void* to, uint16_t count)
{
    auto* out = static_cast<uint8_t*>(to);
    // Two straight copies: up to the end of the segment, then from its start.
    uint32_t first = 0x10000 - from.offset;
    if (first > count) {
        first = count;
    }
    std::memcpy(out, &mem_detail::bytes[Linear(from.segment, from.offset)], first);
    std::memcpy(out + first, &mem_detail::bytes[Linear(from.segment, 0)], count - first);
}

void MemWrite(FarPtr to, const void* from, uint16_t count)
{
    const auto* in = static_cast<const uint8_t*>(from);
    uint32_t first = 0x10000 - to.offset;
    if (first > count) {
        first = count;
    }
    std::memcpy(&mem_detail::bytes[Linear(to.segment, to.offset)], in, first);
    std::memcpy(&mem_detail::bytes[Linear(to.segment, 0)], in + first, count - first);
}

const uint8_t* MemColourText()
{
    return &mem_detail::bytes[Linear(kColourTextSegment, 0)];
}

uint8_t* MemColourTextForWrite()
{
    return &mem_detail::bytes[Linear(kColourTextSegment, 0)];
}

const uint8_t* MemBiosData()
{
    return &mem_detail::bytes[Linear(kBdaSegment, 0)];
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
