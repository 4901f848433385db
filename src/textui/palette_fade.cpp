#include "textui/palette_fade.h"

#include "pc/dos_codes.h"
#include "pc/interrupts.h"
#include "pc/ports.h"
#include "textui/primitives.h"

#include <cstddef>

// All four are zero at start: until the first SavePalette the reference is black.
Palette SavedPalette{};
Palette FadeFrom{};
Palette FadeTo{};
Palette FadeWork{};

namespace {

// The DAC colour that the attribute controller shows for a text colour.
uint8_t DacIndexOfTextColour(uint8_t colour)
{
    pc::Registers r;
    r.ax = 0x1007;  // read one attribute palette register: BL in, BH out
    r.SetBl(colour);
    pc::Interrupt(pc::kIntVideo, r);
    return r.bh();
}

// The reference palette's colour behind text colour c, in all 256 entries.
void FillSolid(Palette& p, uint8_t colour)
{
    std::size_t dac = std::size_t{DacIndexOfTextColour(colour)} * 3;
    for (std::size_t i = 0; i < p.size(); i += 3) {
        p[i]     = SavedPalette[dac];
        p[i + 1] = SavedPalette[dac + 1];
        p[i + 2] = SavedPalette[dac + 2];
    }
}

}  // namespace

void PaletteFadeInit()
{
    SavedPalette.fill(0);
    FadeFrom.fill(0);
    FadeTo.fill(0);
    FadeWork.fill(0);
}

void SavePalette()
{
    ReadDacPalette(SavedPalette);
}

void FadeOut(uint8_t colour, uint16_t steps)
{
    FillSolid(FadeTo, colour);
    ReadDacPalette(FadeFrom);
    FadeSteps(steps);
}

void FadeIn(uint16_t colour, uint16_t steps)
{
    FillSolid(FadeFrom, static_cast<uint8_t>(colour));
    FadeTo = SavedPalette;
    FadeSteps(steps);
}

void ReadDacPalette(Palette& p)
{
    // Whole palettes only, from colour 0, through the auto-incrementing data port,
    // right after a retrace so that the access falls in the blank time.
    WaitRetrace();
    pc::PortOut(pc::kPortDacReadIndex, 0);
    for (uint8_t& v : p) {
        v = pc::PortIn(pc::kPortDacData);
    }
}

void WriteDacPalette(const Palette& p)
{
    WaitRetrace();
    pc::PortOut(pc::kPortDacWriteIndex, 0);
    for (uint8_t v : p) {
        pc::PortOut(pc::kPortDacData, v);
    }
}

void FadeSteps(uint16_t n)
{
    for (uint16_t k = n; k >= 1; --k) {
        for (int i = 767; i >= 0; --i) {
            FadeWork[static_cast<std::size_t>(i)] = FadeComponent(i, k, n);
        }
        WriteDacPalette(FadeWork);
    }
}

uint8_t FadeComponent(int i, uint16_t k, uint16_t n)
{
    uint8_t a = FadeTo[static_cast<std::size_t>(i)];
    uint8_t b = FadeFrom[static_cast<std::size_t>(i)];
    // A zero-step fade has no meaning; answering the target keeps it from dividing by zero.
    if (a == b || n == 0) {
        return a;
    }
    uint16_t step    = static_cast<uint16_t>(n - k + 1);
    uint32_t product = uint32_t{a > b ? uint8_t(a - b) : uint8_t(b - a)} * step;
    uint16_t q       = static_cast<uint16_t>(product / n);
    return static_cast<uint8_t>(a > b ? b + q : b - q);
}
