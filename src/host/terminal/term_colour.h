#pragma once

#include <cstdint>

// Colours of the VGA as a terminal is told them: the attribute palette picks
// a DAC entry, the DAC gives 6-bit red, green and blue.
namespace host::terminal {

enum class ColourMode {
    ColourTrue,  // 24-bit SGR colours (COLORTERM says truecolor or 24bit)
    Colour256,   // the nearest of xterm's 256-colour cube and grey ramp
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

// What the screen planner compares and sends: 0xRRGGBB, or the 256-colour index.
uint32_t ColourCode(Rgb c, ColourMode mode);

// The mode from the COLORTERM variable (null when unset).
ColourMode ColourModeFromEnv(const char* colorterm);

}  // namespace host::terminal
