#include "screens/uncrunch.h"

#include "pc/memory.h"

namespace {

constexpr uint16_t kRowBytes = 160;

// Stream commands; the other bytes below 20h set colours or do nothing.
constexpr uint8_t kBackgroundFirst = 0x10;  // 10h-17h: background 0-7
constexpr uint8_t kBackgroundLast  = 0x17;
constexpr uint8_t kNewLine         = 0x18;
constexpr uint8_t kSpaceRun        = 0x19;  // n: n + 1 spaces
constexpr uint8_t kCharRun         = 0x1A;  // n, ch: n + 1 copies of ch
constexpr uint8_t kToggleBlink     = 0x1B;
constexpr uint8_t kFirstLiteral    = 0x20;

// One 16-bit store a cell, as the picture data is meant to be drawn.
void PutCells(uint16_t& position, uint8_t character, uint8_t attribute, unsigned count)
{
    const auto cell = static_cast<uint16_t>(character | (attribute << 8));
    for (unsigned i = 0; i < count; ++i) {
        pc::MemWriteWord(pc::kColourTextSegment, position, cell);
        position = static_cast<uint16_t>(position + 2);
    }
}

}  // namespace

void UncrunchScreen(const uint8_t* source, uint16_t destination, uint16_t length)
{
    uint8_t attribute   = 0x00;
    uint16_t position   = destination;
    uint16_t lineStart  = destination;
    uint16_t remaining  = length;
    const uint8_t* next = source;

    while (remaining > 0) {
        const uint8_t b = *next++;
        --remaining;
        if (b >= kFirstLiteral) {
            PutCells(position, b, attribute, 1);
        } else if (b < kBackgroundFirst) {
            attribute = static_cast<uint8_t>((attribute & 0xF0) | b);
        } else if (b <= kBackgroundLast) {
            attribute = static_cast<uint8_t>((attribute & 0x8F) | ((b - kBackgroundFirst) << 4));
        } else if (b == kNewLine) {
            lineStart = static_cast<uint16_t>(lineStart + kRowBytes);
            position  = lineStart;
        } else if (b == kSpaceRun) {
            if (remaining < 1) {
                return;  // cut off before its count
            }
            const unsigned count = *next++ + 1u;
            --remaining;
            PutCells(position, ' ', attribute, count);
        } else if (b == kCharRun) {
            if (remaining < 2) {
                return;  // cut off before its character: the run is dropped
            }
            const unsigned count    = next[0] + 1u;
            const uint8_t character = next[1];
            next += 2;
            remaining = static_cast<uint16_t>(remaining - 2);
            PutCells(position, character, attribute, count);
        } else if (b == kToggleBlink) {
            attribute ^= 0x80;
        }
        // 1Ch-1Fh are consumed and do nothing.
    }
}
