#pragma once

#include <cstdint>

// Colours of the VGA as a terminal is told them: the attribute palette picks
// a DAC entry, the DAC gives 6-bit red, green and blue.
namespace host::terminal {

enum class ColourMode {
    ColourTrue,  // 24-bit SGR colours (COLORTERM says truecolor or 24bit)
    Colour256,   // the nearest of xterm's 256-colour cube and grey ramp
    Colour16,    // the nearest of the 16 ANSI colours (SGR 30-37, 90-97), as the VGA has them
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// 6-bit DAC value to 8 bits, so that 3Fh is FFh and 2Ah the VGA's AAh.
uint8_t ColourDac6To8(uint8_t v);

// The colour of attribute colour `index` (0-15) through the palette and DAC.
Rgb ColourOfIndex(const uint8_t* attributePalette, const uint8_t* dac, int index);

// The nearest xterm colour 16-255. The first 16 are left out: terminals
// theme them, so their real colours are unknown.
uint8_t ColourNearest256(Rgb c);

// The nearest of the 16 ANSI colours (0 black, 1 red, .. 8-15 bright),
// taken as the VGA's own 16 colours.
uint8_t ColourNearest16(Rgb c);

// What the screen planner compares and sends: 0xRRGGBB, or the 256- or
// 16-colour index.
uint32_t ColourCode(Rgb c, ColourMode mode);

// What the terminal can show: 24-bit when COLORTERM says truecolor or 24bit;
// 16 colours for TERM linux or vt and a number (vt100), and for an entry whose terminfo gives
// fewer than 8 colours (`terminfoColours` as tigetnum reports it, -1 without
// the capability; kNoTerminfo without an entry); otherwise 256, since many
// entries that say 8 belong to terminals that show 256. Null: unset.
constexpr int kNoTerminfo = -1000;
ColourMode ColourModeFor(const char* term, const char* colorterm, int terminfoColours);

}  // namespace host::terminal
