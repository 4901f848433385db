#include "viewer/tall_picture.h"

#include "ansi/ansi_screen.h"
#include "dos/dos_memory.h"
#include "pc/memory.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint16_t kRowParagraphs = kAnsiRowBytes / 16;
constexpr uint16_t kCellMask      = 0x7FFF;  // 32768 cells in the 64 KiB segment
constexpr uint16_t kBufferKilobytes =
    static_cast<uint16_t>((uint32_t{kTallRows} * kAnsiRowBytes + 1023) / 1024);

struct TallState {
    uint16_t segment = 0;  // 0: no buffer
    // The rows the ring holds, first..last; none when last < first.
    int32_t first = 1;
    int32_t last  = 0;
};
TallState tall;

uint16_t RowSegment(int32_t row)
{
    return static_cast<uint16_t>(tall.segment + (row - 1) * kRowParagraphs);
}

// One row, a block move of 160 bytes as a DOS program's REP MOVSW; the
// ring's cells wrap at the end of the segment, as the display reads them.
void CopyRow(int32_t row)
{
    std::array<uint8_t, kAnsiRowBytes> cells{};  // past the buffer: empty
    if (row <= kTallRows) {
        pc::MemRead({RowSegment(row), 0}, cells.data(), kAnsiRowBytes);
    }
    auto offset = static_cast<uint16_t>(TallRingCell(static_cast<uint32_t>(row)) * 2);
    pc::MemWrite({pc::kColourTextSegment, offset}, cells.data(), kAnsiRowBytes);
}

}  // namespace

uint16_t TallRingCell(uint32_t row)
{
    return static_cast<uint16_t>(((row - 1) * kAnsiColumns) & kCellMask);
}

bool TallOpen()
{
    // A block from a run stopped half-way belongs to a machine since reset:
    // forgotten, never freed on this one.
    tall             = TallState{};
    uint16_t segment = 0;
    if (DosAllocateBlock(kBufferKilobytes, segment) != 0 || segment == 0) {
        return false;
    }
    tall.segment = segment;
    TallForgetRing();
    return true;
}

void TallClear()
{
    if (tall.segment == 0) {
        return;
    }
    static constexpr std::array<uint8_t, kAnsiRowBytes> kEmpty{};
    for (int32_t row = 1; row <= kTallRows; ++row) {
        pc::MemWrite({RowSegment(row), 0}, kEmpty.data(), kAnsiRowBytes);
    }
}

void TallClose()
{
    if (tall.segment != 0) {
        DosFreeBlock(tall.segment);
    }
    tall = TallState{};
}

uint16_t TallSegment()
{
    return tall.segment;
}

void TallForgetRing()
{
    tall.first = 1;
    tall.last  = 0;
}

void TallShowRows(int32_t first, int32_t last)
{
    first = std::max(first, int32_t{1});
    if (tall.segment == 0 || last < first) {
        return;
    }
    if (tall.last < tall.first || last < tall.first - 1 || first > tall.last + 1) {
        // Nothing of it in the ring: start the ring over at `first`.
        tall.first = first;
        tall.last  = first - 1;
    }
    // Downwards, dropping rows from the top once the ring is full; then
    // upwards, dropping rows from the bottom.
    while (tall.last < last) {
        CopyRow(++tall.last);
        tall.first = std::max(tall.first, tall.last - kRingRows + 1);
    }
    while (tall.first > first) {
        CopyRow(--tall.first);
        tall.last = std::min(tall.last, tall.first + kRingRows - 1);
    }
}
