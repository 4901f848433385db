/*
 * Drives the palette fades on an emulated PC and checks the colours they leave in the DAC, the
 * values they pass through and the frames they take. The set-up runs PaletteFadeInit, and a test
 * then normally calls SavePalette before fading, since FadeIn ends on the palette saved there.
 * Results are read back through the DAC ports, from the shared FadeFrom and FadeTo palettes, or
 * from a trace of presented frames.
 */
#include "pc/ports.h"
#include "pc_test.h"
#include "textui/palette_fade.h"
#include "textui/primitives.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kWhite = 0x3F;  // the DAC colour behind text colour 15

Palette DacNow()
{
    Palette p{};
    // One index write is enough: the DAC moves on by itself after each component, red, green,
    // blue, then the next colour. The loop depends on that order.
    pc::PortOut(pc::kPortDacReadIndex, 0);
    for (uint8_t& v : p) {
        v = pc::PortIn(pc::kPortDacData);
    }
    return p;
}

void LoadDac(const Palette& p)
{
    pc::PortOut(pc::kPortDacWriteIndex, 0);
    for (uint8_t v : p) {
        pc::PortOut(pc::kPortDacData, v);
    }
}

Palette Solid(uint8_t r, uint8_t g, uint8_t b)
{
    Palette p{};
    for (size_t i = 0; i < p.size(); i += 3) {
        p[i]     = r;
        p[i + 1] = g;
        p[i + 2] = b;
    }
    return p;
}

class PaletteFadeTest : public PcTest {
  protected:
    void SetUp() override
    {
        // The machine must be set up before the fade code. FadeFrom and FadeTo are globals that
        // outlive a test, so every test begins with the init.
        PcTest::SetUp();
        PaletteFadeInit();
    }
    // The red value of one DAC colour at every frame the display shows,
    // repeats of the same value counted once.
    void TraceRed(int colour)
    {
        trace.clear();
        // The callback runs after this method has returned, so it takes the colour by value. It
        // keeps appending to trace for frames shown later.
        Host().OnPresent([this, colour](const host::Display& d) {
            // Three bytes per colour with red first: colour 3Fh has its red at 63 * 3 = 189.
            uint8_t v = d.dac[colour * 3];
            if (trace.empty() || trace.back() != v) {
                trace.push_back(v);
            }
        });
    }
    std::vector<uint8_t> trace;
};

TEST_F(PaletteFadeTest, ComponentSequencesRoundTowardsTheStart)
{
    struct Case {
        const char* name;
        uint8_t from, to;
        uint16_t n;
        // Expected values of steps 1, 2 and so on, written by hand. There must not be more than n
        // of them, or k below would reach 0.
        std::vector<uint8_t> firstSteps;
    };
    const Case cases[] = {
        {               "0 up to 63 over 50",  0, 63,  50,        {1, 2, 3, 5, 6, 7, 8, 10}},
        {             "63 down to 0 over 50", 63,  0,  50, {62, 61, 60, 58, 57, 56, 55, 53}},
        {                         "one step", 10, 40,   1,                             {40}},
        {              "unchanged component", 21, 21,  50,                     {21, 21, 21}},
        {"200 steps, more steps than values",  0,  2, 200,                        {0, 0, 0}},
    };
    for (const Case& c : cases) {
        FadeFrom[5] = c.from;
        FadeTo[5]   = c.to;
        for (size_t s = 1; s <= c.firstSteps.size(); ++s) {
            // FadeComponent takes the steps left, counting the current one: of 50 steps, the first
            // is k = 50 and the last k = 1.
            uint16_t k = static_cast<uint16_t>(c.n - s + 1);
            EXPECT_EQ(FadeComponent(5, k, c.n), c.firstSteps[s - 1]) << c.name << ", step " << s;
        }
        for (uint16_t s = 1; s <= c.n; ++s) {
            // The distance is divided, not the value, so both directions round towards the start.
            // Step 3 of 50 over 63 moves 189 / 50 = 3: up from 0 gives 3, down from 63 gives 60.
            int moved  = (c.to > c.from ? c.to - c.from : c.from - c.to) * s / c.n;
            int expect = c.to > c.from ? c.from + moved : c.from - moved;
            ASSERT_EQ(FadeComponent(5, static_cast<uint16_t>(c.n - s + 1), c.n), expect)
                << c.name << ", step " << s;
        }
        EXPECT_EQ(FadeComponent(5, 1, c.n), c.to) << c.name << ": the last step is the target";
    }
}

TEST_F(PaletteFadeTest, FadeOutOneStepTurnsTheDacBlackInOneFrame)
{
    SavePalette();
    // Starting just after a retrace makes the frame count exact.
    WaitRetrace();
    uint64_t start = pc::PcFrames();
    FadeOut(0, 1);
    EXPECT_EQ(DacNow(), Solid(0, 0, 0));
    EXPECT_EQ(pc::PcFrames() - start, 2u) << "one frame to read the DAC, one to write it";
}

TEST_F(PaletteFadeTest, FadeInOneStepWritesTheReference)
{
    Palette reference = DacNow();
    SavePalette();
    // Spoils the DAC first, so that a fade-in that wrote nothing would fail.
    LoadDac(Solid(9, 9, 9));
    FadeIn(4, 1);
    EXPECT_EQ(DacNow(), reference);
}

TEST_F(PaletteFadeTest, StepsWriteOneStepAlongUpToTheTargetNeverTheStart)
{
    SavePalette();
    FadeOut(0, 1);
    TraceRed(kWhite);
    FadeIn(0, 50);
    WaitRetrace();  // show the last palette written
    std::vector<uint8_t> expected = {0};
    for (int s = 1; s <= 50; ++s) {
        // 63 / 50 is above 1, so each step has a value of its own and dropping repeats from the
        // trace loses none.
        expected.push_back(static_cast<uint8_t>(63 * s / 50));
    }
    // The black of the fade-out shows first; the fade itself never writes it again.
    EXPECT_EQ(trace, expected);
}

TEST_F(PaletteFadeTest, FadeOutStartsFromWhatTheDacHolds)
{
    Palette reference = DacNow();
    SavePalette();
    FadeOut(2, 50);  // down to green
    // DAC colour 2 starts at byte 2 * 3 = 6.
    Palette green = Solid(reference[6], reference[7], reference[8]);
    EXPECT_EQ(DacNow(), green);
    FadeOut(0, 50);
    EXPECT_EQ(FadeFrom, green) << "the second fade-out starts from the green";
    EXPECT_EQ(DacNow(), Solid(0, 0, 0));
}

TEST_F(PaletteFadeTest, FadeInStartsFromTheSolidColourWhateverTheDisplayShows)
{
    Palette reference = DacNow();
    SavePalette();
    LoadDac(Solid(50, 1, 30));
    TraceRed(0);
    FadeIn(2, 50);
    EXPECT_EQ(FadeFrom, Solid(reference[6], reference[7], reference[8]));
    EXPECT_EQ(FadeTo, reference);
    EXPECT_EQ(DacNow(), reference);
    // Colour 0 is black in both the solid green (red 0) and the reference: after
    // what the display showed before, it never changes.
    EXPECT_EQ(trace, (std::vector<uint8_t>{50, 0}));
}

TEST_F(PaletteFadeTest, FadeInBeforeAnySavePaletteEndsBlack)
{
    FadeIn(0, 10);
    EXPECT_EQ(DacNow(), Solid(0, 0, 0));
}

TEST_F(PaletteFadeTest, SolidColourComesThroughTheAttributePalette)
{
    SavePalette();
    pc::Registers r;
    r.ax = 0x1000;  // text colour 2 shown as DAC colour 3Fh (white)
    r.bx = 0x3F02;
    Int(0x10, r);
    // Using 2 directly as a DAC index would end in green instead of white.
    FadeOut(2, 1);
    EXPECT_EQ(DacNow(), Solid(63, 63, 63));
}

TEST_F(PaletteFadeTest, AFadeOfNStepsTakesNFrames)
{
    struct Case {
        const char* name;
        bool out;
        uint16_t steps;
        // A fade-out needs one frame more than its steps, because it reads the DAC first.
        uint64_t frames;
    };
    const Case cases[] = {
        {                   "fade-in of 1", false,   1,   1},
        {                  "fade-in of 50", false,  50,  50},
        { "fade-out of 50, after its read",  true,  50,  51},
        {"fade-out of 100, after its read",  true, 100, 101},
    };
    SavePalette();
    for (const Case& c : cases) {
        WaitRetrace();
        uint64_t start = pc::PcFrames();
        if (c.out) {
            FadeOut(0, c.steps);
        } else {
            FadeIn(0, c.steps);
        }
        EXPECT_EQ(pc::PcFrames() - start, c.frames) << c.name;
    }
}

}  // namespace
