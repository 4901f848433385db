#pragma once

#include <array>
#include <cstdint>

// Palette fades through the DAC, one whole-palette write after each retrace.
using Palette = std::array<uint8_t, 768>;

extern Palette SavedPalette;
extern Palette FadeFrom;
extern Palette FadeTo;
extern Palette FadeWork;

void SavePalette();
void FadeOut(uint8_t colour, uint16_t steps);
void FadeIn(uint16_t colour, uint16_t steps);
void ReadDacPalette(Palette& p);
void WriteDacPalette(const Palette& p);
void FadeSteps(uint16_t n);
uint8_t FadeComponent(int i, uint16_t k, uint16_t n);
// Zeroes the four palettes, as at program start.
void PaletteFadeInit();
