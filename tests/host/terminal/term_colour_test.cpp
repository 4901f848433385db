/*
 * Known VGA colours are put through the conversions from palette and DAC to the codes a terminal
 * understands. An attribute's colour index selects a palette register, that register selects a DAC
 * entry, and its six-bit components are widened to eight. The result is then matched to the
 * nearest 256-colour or 16-colour code, depending on the mode chosen from the terminal's name,
 * COLORTERM and colour count.
 */
#include "host/terminal/term_colour.h"
#include "host/terminal/term_frame.h"
#include "test_snapshot.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

TEST(TermColour, DacSixBitsToEight)
{
    EXPECT_EQ(ColourDac6To8(0), 0);
    // The scale runs from 3Fh to FFh: 2Ah is two thirds of the first and AAh two thirds of the
    // second, just as 15h and 55h are one third.
    EXPECT_EQ(ColourDac6To8(0x2A), 0xAA);
    EXPECT_EQ(ColourDac6To8(0x15), 0x55);
    EXPECT_EQ(ColourDac6To8(0x3F), 0xFF);
    EXPECT_EQ(ColourDac6To8(0xFF), 0xFF);  // only six bits count
}

TEST(TermColour, ThroughPaletteAndDac)
{
    Snapshot s = testing::StandardSnapshot();
    // Index 6 leads through its palette register to DAC entry 14h, whose three components start at
    // byte 60.
    Rgb brown  = ColourOfIndex(s.palette.data(), s.dac.data(), 6);
    EXPECT_EQ(brown.r, 0xAA);
    EXPECT_EQ(brown.g, 0x55);
    EXPECT_EQ(brown.b, 0x00);
    // A fade step rewrites the DAC entry that palette register 6 points at (14h).
    s.dac[0x14 * 3] = 0x10;
    EXPECT_EQ(ColourOfIndex(s.palette.data(), s.dac.data(), 6).r, ColourDac6To8(0x10));
    // Pointing a palette register elsewhere changes the colour too.
    s.palette[6] = 0x3F;
    // The DAC is left alone here: green rises from brown's 55h to FFh because the register now
    // selects entry 3Fh.
    EXPECT_EQ(ColourOfIndex(s.palette.data(), s.dac.data(), 6).g, 0xFF);
}

TEST(TermColour, Nearest256IsTheNearestCubeOrGrey)
{
    struct Case {
        const char* name;
        Rgb rgb;
        int index;
    };
    // A cube index is 16 + 36r + 6g + b with levels 0, 95, 135, 175, 215 and 255. Brown takes
    // levels 3, 1 and 0, so 16 + 108 + 6 = 130. For light grey, 170 is 2 away from grey 168 but 5
    // from cube level 175, so the grey ramp wins with 232 + 16 = 248.
    const Case cases[] = {
        {         "black",          {0, 0, 0},  16},
        {         "white",    {255, 255, 255}, 231},
        {   "VGA blue AA",       {0, 0, 0xAA},  19}, // 0,0,175
        {     "VGA brown",    {0xAA, 0x55, 0}, 130}, // 175,95,0
        {"VGA light grey", {0xAA, 0xAA, 0xAA}, 248}, // grey 168 beats 175,175,175
        { "VGA dark grey", {0x55, 0x55, 0x55}, 240}, // grey 88
        {      "mid grey",    {128, 128, 128}, 244},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourNearest256(c.rgb), c.index) << c.name;
    }
    // Against a plain search over every colour of the 256-colour table.
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 51) {
            for (int b = 0; b < 256; b += 85) {
                Rgb c{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
                int got = ColourNearest256(c);
                // Codes 0 to 15 are often redefined by the user's colour scheme, so the result has
                // to stay out of them.
                EXPECT_GE(got, 16);
                auto level = [](int i) { return i == 0 ? 0 : 55 + 40 * i; };
                // Squared distance from the tried colour to entry i: indices below 232 are taken
                // apart into cube levels, the rest are greys from 8 to 238 in steps of 10.
                auto dist  = [&](int i) {
                    int rr, gg, bb;
                    if (i < 232) {
                        rr = level((i - 16) / 36);
                        gg = level((i - 16) / 6 % 6);
                        bb = level((i - 16) % 6);
                    } else {
                        rr = gg = bb = 8 + 10 * (i - 232);
                    }
                    return (r - rr) * (r - rr) + (g - gg) * (g - gg) + (b - bb) * (b - bb);
                };
                for (int i = 16; i < 256; ++i) {
                    // Distances are compared, not indices, so either of two equally near entries
                    // passes.
                    ASSERT_LE(dist(got), dist(i)) << r << "," << g << "," << b << " vs " << i;
                }
            }
        }
    }
}

TEST(TermColour, ModeByWhatTheTerminalShows)
{
    struct Case {
        const char* term;
        const char* colorterm;
        int colours;  // the terminfo entry's
        ColourMode mode;
    };
    // The colour count alone does not decide: with 8 colours xterm gets 256 but linux gets 16. A
    // name that merely begins with "vt" is not enough for 16 either, as vte-256color shows.
    // COLORTERM overrides the name for "truecolor" and "24bit", while "yes" or an empty value
    // changes nothing.
    const Case cases[] = {
        {         "xterm",     nullptr,           8,  ColourMode::Colour256},
        {"xterm-256color",     nullptr,         256,  ColourMode::Colour256},
        {      "screen.x",          "",           8,  ColourMode::Colour256},
        {         "linux",     nullptr,           8,   ColourMode::Colour16},
        { "linux-16color",     nullptr,          16,   ColourMode::Colour16},
        {         "vt100",     nullptr,          -1,   ColourMode::Colour16},
        {         "vt220",     nullptr, kNoTerminfo,   ColourMode::Colour16},
        {  "vte-256color",     nullptr,         256,  ColourMode::Colour256},
        {          "dumb",     nullptr,          -1,   ColourMode::Colour16},
        {     "ansi-mono",     nullptr,           2,   ColourMode::Colour16},
        {  "no-such-term",     nullptr, kNoTerminfo,  ColourMode::Colour256},
        {         nullptr,     nullptr, kNoTerminfo,  ColourMode::Colour256},
        {         "xterm", "truecolor",           8, ColourMode::ColourTrue},
        {         "linux",     "24bit",           8, ColourMode::ColourTrue},
        {         "xterm",       "yes",           8,  ColourMode::Colour256},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, so missing values are replaced before they
        // are printed.
        EXPECT_EQ(ColourModeFor(c.term, c.colorterm, c.colours), c.mode)
            << (c.term != nullptr ? c.term : "(no TERM)") << " "
            << (c.colorterm != nullptr ? c.colorterm : "") << " " << c.colours;
    }
}

TEST(TermColour, SixteenColoursAreTheVgasInAnsiOrder)
{
    struct Case {
        Rgb rgb;
        uint8_t ansi;
    };
    // ANSI and VGA swap the red and blue bits, so VGA 1 becomes 4 and bright blue, VGA 9, becomes
    // 12. Grey 40h goes to 8 because it is 21 from 55h but 64 from black.
    const Case cases[] = {
        {{0x00, 0x00, 0x00},  0},
        {{0x00, 0x00, 0xAA},  4}, // VGA blue is ANSI 4
        {{0xAA, 0x55, 0x00},  3}, // brown as yellow
        {{0x00, 0xAA, 0xAA},  6},
        {{0xAA, 0xAA, 0xAA},  7},
        {{0x55, 0x55, 0x55},  8},
        {{0xFF, 0xFF, 0x55}, 11},
        {{0x55, 0x55, 0xFF}, 12},
        {{0xFF, 0xFF, 0xFF}, 15},
        {{0x10, 0x08, 0x08},  0}, // a fade's first steps stay black
        {{0x40, 0x40, 0x40},  8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourNearest16(c.rgb), c.ansi)
            << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
        // In 16-colour mode the general conversion must agree with the direct one.
        EXPECT_EQ(ColourCode(c.rgb, ColourMode::Colour16), c.ansi);
    }
}

}  // namespace
}  // namespace host::terminal
