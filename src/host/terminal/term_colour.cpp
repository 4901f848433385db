/*
 * Turns a VGA attribute colour into the number that the screen planner compares. ColourOfIndex
 * goes through the attribute palette and the DAC to 8-bit RGB, and ColourCode keeps that as 24
 * bits or searches for the nearest terminal colour, according to the mode. ColourModeFor picks the
 * mode from the terminal's settings. The functions share only constant tables and keep no state
 * between calls.
 */
#include "host/terminal/term_colour.h"

#include <array>
#include <cstring>

namespace host::terminal {

namespace {

// xterm's colours 16-231 (a 6x6x6 cube over these levels) and 232-255 (grey).
constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

Rgb Xterm256(int index)
{
    // Takes 16-255 only. Index 110 gives i = 94, whose base-6 digits 2, 3, 4 pick levels 135, 175,
    // 215.
    if (index < 232) {
        int i = index - 16;
        return {kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6], kCubeLevels[i % 6]};
    }
    auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
}

// The 16 ANSI colours in their order, in the VGA's colours.
constexpr std::array<Rgb, 16> kAnsi16 = {
    {
     {0x00, 0x00, 0x00},
     {0xAA, 0x00, 0x00},
     {0x00, 0xAA, 0x00},
     {0xAA, 0x55, 0x00},
     {0x00, 0x00, 0xAA},
     {0xAA, 0x00, 0xAA},
     {0x00, 0xAA, 0xAA},
     {0xAA, 0xAA, 0xAA},
     {0x55, 0x55, 0x55},
     {0xFF, 0x55, 0x55},
     {0x55, 0xFF, 0x55},
     {0xFF, 0xFF, 0x55},
     {0x55, 0x55, 0xFF},
     {0xFF, 0x55, 0xFF},
     {0x55, 0xFF, 0xFF},
     {0xFF, 0xFF, 0xFF},
     }
};

long Distance(Rgb a, Rgb b)
{
    // The squared distance is enough, since only the order matters; its maximum, 3 * 255 * 255,
    // fits even a 32-bit long.
    long dr = a.r - b.r;
    long dg = a.g - b.g;
    long db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

uint8_t ColourDac6To8(uint8_t v)
{
    v &= 0x3F;
    // The top two bits fill the empty low ones, so the range reaches both ends: 2Ah gives A8h |
    // 02h = AAh.
    return static_cast<uint8_t>(v << 2 | v >> 4);
}

Rgb ColourOfIndex(const uint8_t* attributePalette, const uint8_t* dac, int index)
{
    const uint8_t* entry = dac + 3 * attributePalette[index & 15];
    return {ColourDac6To8(entry[0]), ColourDac6To8(entry[1]), ColourDac6To8(entry[2])};
}

uint8_t ColourNearest256(Rgb c)
{
    // 240 candidates for the 16 colours of a frame: plain search is cheap
    // and exact.
    int best          = 16;
    long bestDistance = -1;
    for (int i = 16; i < 256; ++i) {
        long d = Distance(c, Xterm256(i));
        if (bestDistance < 0 || d < bestDistance) {
            best         = i;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t ColourNearest16(Rgb c)
{
    int best = 0;
    for (int i = 1; i < 16; ++i) {
        // The strict comparison leaves a tie with the lower index.
        if (Distance(c, kAnsi16[i]) < Distance(c, kAnsi16[best])) {
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

uint32_t ColourCode(Rgb c, ColourMode mode)
{
    if (mode == ColourMode::Colour256) {
        return ColourNearest256(c);
    }
    if (mode == ColourMode::Colour16) {
        return ColourNearest16(c);
    }
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

ColourMode ColourModeFor(const char* term, const char* colorterm, int terminfoColours)
{
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColourMode::ColourTrue;
    }
    // DEC's terminals by number (vt100, vt220), not VTE's entries (vte-256color).
    bool dec =
        term != nullptr && std::strncmp(term, "vt", 2) == 0 && term[2] >= '0' && term[2] <= '9';
    if (dec || (term != nullptr && std::strncmp(term, "linux", 5) == 0)) {
        return ColourMode::Colour16;
    }
    // kNoTerminfo is below 8 too, so it is ruled out first; otherwise a terminal without an entry
    // would drop to 16 colours, as a reported -1 does.
    if (terminfoColours != kNoTerminfo && terminfoColours < 8) {
        return ColourMode::Colour16;
    }
    return ColourMode::Colour256;
}

}  // namespace host::terminal
