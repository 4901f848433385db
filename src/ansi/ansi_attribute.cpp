/*
 * Computes new attribute bytes by masking and merging bit fields, with no state of its own: a
 * caller applies a sequence's values in order by passing each result into the next call.
 */
#include "ansi/ansi_attribute.h"

#include <array>

namespace {

constexpr uint8_t kBlink      = 0x80;
constexpr uint8_t kBackground = 0x70;
constexpr uint8_t kBright     = 0x08;
constexpr uint8_t kForeground = 0x07;

// The sequence's colour order (black, red, green, yellow, blue, magenta,
// cyan, white) as the text attribute's colour numbers.
constexpr std::array<uint8_t, 8> kColourNumber = {0, 4, 2, 6, 1, 5, 3, 7};
static_assert(kColourNumber.size() == 8);

}  // namespace

uint8_t AnsiClearBackground(uint8_t attr)
{
    return static_cast<uint8_t>(attr & ~kBackground);
}

uint8_t AnsiReverseVideo(uint8_t attr)
{
    // 0x1E gives fore 6 and back 1, so the result is 0x61.
    uint8_t fore = attr & kForeground;
    uint8_t back = static_cast<uint8_t>((attr & kBackground) >> 4);
    return static_cast<uint8_t>((attr & kBlink) | (fore << 4) | back);
}

uint8_t AnsiApplyAttribute(uint8_t attr, int16_t value)
{
    if (value == 0) {
        return kAttrLightGreyOnBlack;
    }
    if (value == 1) {
        return attr | kBright;
    }
    if (value == 5) {
        return attr | kBlink;
    }
    if (value == 7) {
        return AnsiReverseVideo(attr);
    }
    if (value >= 30 && value <= 37) {
        // 31 picks index 1, which is 4, so 0x07 becomes 0x04.
        return static_cast<uint8_t>((attr & ~kForeground) | kColourNumber[value - 30]);
    }
    if (value >= 40 && value <= 47) {
        // 44 picks 1, shifted to 0x10, so 0x07 becomes 0x17.
        return static_cast<uint8_t>((attr & ~kBackground) | (kColourNumber[value - 40] << 4));
    }
    return attr;
}
