/*
 * Checks the samples SpeakerFill writes against a square wave worked out by hand: the length and
 * number of its runs, silence where no tone can be played, and a phase that carries over between
 * buffers.
 */
#include "host/window/speaker.h"

#include <gtest/gtest.h>
#include <vector>

namespace host::window {
namespace {

struct Case {
    const char* name;
    unsigned hz;
    int rate;
    int highRun;  // samples of one half period; 0 for silence
};

TEST(SpeakerTest, SquareWaveOfTheTone)
{
    const Case cases[] = {
        {          "1000 Hz at 48 kHz",  1000, 48000, 24},
        {         "the bell's 2000 Hz",  2000, 48000, 12},
        {         "440 Hz at 44.1 kHz",   441, 44100, 50},
        {                    "silence",     0, 48000,  0},
        {"above what the rate carries", 30000, 48000,  0},
        {             "no device rate",  1000,     0,  0},
    };
    for (const Case& c : cases) {
        // 99 is neither silence nor a wave level, so a sample left unwritten fails the checks
        // below.
        std::vector<int16_t> out(4800, 99);
        uint32_t phase = 0;
        SpeakerFill(out.data(), out.size(), c.hz, c.rate, phase, 1000);
        if (c.highRun == 0) {
            for (int16_t s : out) {
                ASSERT_EQ(s, 0) << c.name;
            }
            continue;
        }
        // Runs of +1000 and -1000 of half a period each (one sample more or
        // less where the period is not a whole number of samples).
        int runs = 0;
        int run  = 1;
        ASSERT_EQ(out[0], 1000) << c.name;
        for (size_t i = 1; i < out.size(); ++i) {
            ASSERT_TRUE(out[i] == 1000 || out[i] == -1000) << c.name << " sample " << i;
            if (out[i] == out[i - 1]) {
                ++run;
                continue;
            }
            EXPECT_NEAR(run, c.highRun, 1) << c.name << " sample " << i;
            ++runs;
            run = 1;
        }
        // No change closes the last run, so 1000 Hz at 48 kHz, 200 half periods in 4800 samples,
        // may count 199; the tolerance allows for it.
        EXPECT_NEAR(runs, 2.0 * c.hz * out.size() / c.rate, 1) << c.name;
    }
}

TEST(SpeakerTest, PhaseCarriesAcrossBuffers)
{
    std::vector<int16_t> whole(1000), split(1000);
    uint32_t a = 0, b = 0;
    SpeakerFill(whole.data(), whole.size(), 750, 48000, a, 500);
    // A half period is 32 samples here, so the cut at 333 falls 13 samples into a run; a phase
    // restarted there would shift the rest.
    SpeakerFill(split.data(), 333, 750, 48000, b, 500);
    SpeakerFill(split.data() + 333, 667, 750, 48000, b, 500);
    EXPECT_EQ(whole, split);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace host::window
