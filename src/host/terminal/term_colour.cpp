#include "host/terminal/term_colour.h"

#include <array>
#include <cstring>

namespace host::terminal {

namespace {

// xterm's colours 16-231 (a 6x6x6 cube over these levels) and 232-255 (grey).
constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

Rgb Xterm256(int index)
{
    if (index < 232) {
        int i = index - 16;
        return {kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6], kCubeLevels[i % 6]};
    }
    auto grey = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
}

}  // namespace

uint8_t ColourDac6To8(uint8_t v)
{
    v &= 0x3F;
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
        Rgb x   = Xterm256(i);
        long dr = c.r - x.r;
        long dg = c.g - x.g;
        long db = c.b - x.b;
        long d  = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best         = i;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

uint32_t ColourCode(Rgb c, ColourMode mode)
{
    if (mode == ColourMode::Colour256) {
        return ColourNearest256(c);
    }
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

ColourMode ColourModeFromEnv(const char* colorterm)
{
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColourMode::ColourTrue;
    }
    return ColourMode::Colour256;
}

}  // namespace host::terminal
