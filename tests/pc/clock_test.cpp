#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc_test.h"

#include <gtest/gtest.h>

namespace {

constexpr uint8_t kRetraceBit = 0x08;

bool InRetrace()
{
    return (pc::PortIn(pc::kPortInputStatus1) & kRetraceBit) != 0;
}

// Part of every paced loop of the programs: returns just after a retrace.
void WaitRetrace()
{
    while (!InRetrace()) {
    }
    while (InRetrace()) {
    }
}

void Wait(uint32_t us)
{
    pc::Registers r;
    r.ax = 0x8600;
    r.cx = static_cast<uint16_t>(us >> 16);
    r.dx = static_cast<uint16_t>(us);
    pc::Interrupt(0x15, r);
}

void WriteCrtc(uint8_t index, uint8_t value)
{
    pc::PortOutWord(pc::kPortCrtcIndex, static_cast<uint16_t>(value << 8 | index));
}

// The viewer's display start for position p in 80x25 (start address before
// the retrace begins, preset row scan during it).
void SetScrollPosition(uint16_t p)
{
    uint16_t start = static_cast<uint16_t>(p / 16 * 80);
    WriteCrtc(0x0C, static_cast<uint8_t>(start >> 8));
    WriteCrtc(0x0D, static_cast<uint8_t>(start));
    while (!InRetrace()) {
    }
    WriteCrtc(0x08, static_cast<uint8_t>(p % 16));
    while (InRetrace()) {
    }
}

class ClockTest : public PcTest {};

TEST_F(ClockTest, SeventyRetracesTakeOneVirtualSecond)
{
    RecordFrames();
    uint64_t startUs = NowUs();
    ASSERT_EQ(Run([] {
                  for (int i = 0; i < 70; ++i) {
                      WaitRetrace();
                  }
              }),
              0);
    uint64_t elapsed = NowUs() - startUs;
    EXPECT_GE(elapsed, 999000u);
    EXPECT_LE(elapsed, 1000001u);
    EXPECT_EQ(pc::PcFrames(), 70u);
    EXPECT_EQ(frames.size(), 70u) << "one Present per retrace the loop waited for";
}

TEST_F(ClockTest, WaitRetraceReturnsJustAfterTheRetraceEnds)
{
    ASSERT_EQ(Run([] { WaitRetrace(); }), 0);
    // The first frame ends at 1/70 s; the retrace is its last 1.3 ms.
    EXPECT_EQ(NowUs(), (pc::kFramePeriodNs + 999) / 1000);
    // The next poll sleeps to the next edge: the following retrace begins.
    ASSERT_EQ(Run([] {
                  while (!InRetrace()) {
                  }
              }),
              0);
    EXPECT_EQ(NowUs(), (2 * pc::kFramePeriodNs - pc::kRetraceNs + 999) / 1000);
}

TEST_F(ClockTest, StartAddressAndPresetRowScanShowInTheSameFrame)
{
    RecordFrames();
    ASSERT_EQ(Run([] {
                  SetScrollPosition(0);
                  SetScrollPosition(16 * 3 + 5);
                  SetScrollPosition(16 * 4 + 9);
              }),
              0);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].startAddress, 3 * 80);
    EXPECT_EQ(frames[1].presetRowScan, 5);
    EXPECT_EQ(frames[2].startAddress, 4 * 80);
    EXPECT_EQ(frames[2].presetRowScan, 9);
}

TEST_F(ClockTest, RegistersWrittenAtTheWrongMomentWaitForTheirLatch)
{
    RecordFrames();
    ASSERT_EQ(Run([] {
                  WaitRetrace();
                  while (!InRetrace()) {
                  }
                  // Inside the retrace: the start address was latched as it
                  // began, so this one waits a frame; the row scan makes it.
                  WriteCrtc(0x0D, 80);
                  WriteCrtc(0x08, 7);
                  while (InRetrace()) {
                  }
                  WaitRetrace();
              }),
              0);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].startAddress, 0);
    EXPECT_EQ(frames[1].presetRowScan, 7);
    EXPECT_EQ(frames[2].startAddress, 80);
}

TEST_F(ClockTest, AMillisecondWaitSleepsWithoutPresentingEveryFrame)
{
    RecordFrames();
    ASSERT_EQ(Run([] { Wait(1000000); }), 0);
    EXPECT_EQ(NowUs(), 1000000u);
    EXPECT_EQ(pc::PcFrames(), 70u);
    // The first frame end shows what the program drew; then one in 8 frames.
    EXPECT_GE(frames.size(), 9u);
    EXPECT_LE(frames.size(), 11u);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_LE(frames[i].frames - frames[i - 1].frames, 8u) << "frame " << i;
    }
}

TEST_F(ClockTest, AKeyWaitPresentsOftenEnoughForBlinkAndNoMore)
{
    PowerOn("wait 2000");
    RecordFrames();
    ASSERT_EQ(Run([] {
                  pc::Registers r;
                  pc::Interrupt(0x16, r);  // waits for a key that never comes
              }),
              3);
    EXPECT_EQ(NowUs(), 2000000u);
    // 140 frames pass; blinking needs a picture at least every 16.
    EXPECT_GE(frames.size(), 140u / 8);
    EXPECT_LE(frames.size(), 140u / 8 + 2);
    for (size_t i = 1; i < frames.size(); ++i) {
        ASSERT_LE(frames[i].frames - frames[i - 1].frames, 8u) << "frame " << i;
    }
}

TEST_F(ClockTest, RepeatedKeyTestsSleepAFrameEach)
{
    uint64_t polls = 0;
    PowerOn("wait 100\nkey a\nidle");
    ASSERT_EQ(Run([&] {
                  for (;;) {
                      ++polls;
                      pc::Registers r;
                      r.ax = 0x0100;
                      pc::Interrupt(0x16, r);
                      if (!r.zero) {
                          return;
                      }
                  }
              }),
              0);
    EXPECT_GE(NowUs(), 100000u);
    // Seven frames pass in 100 ms: after a run of 4095 free tests the loop
    // ran once a frame, not millions of times.
    EXPECT_LE(polls, 4096u + 8u);
    EXPECT_EQ(pc::PcFrames(), 7u);
}

bool KeyTestFindsNothing()
{
    pc::Registers r;
    r.ax = 0x0100;
    pc::Interrupt(0x16, r);
    return r.zero;
}

TEST_F(ClockTest, KeyTestsSleepFromTheFourThousandNinetySixthInARow)
{
    // Counted, never timed, so every machine sees the same. After each run
    // something else restarts the count: a wait, or a test that finds a key.
    struct Round {
        uint64_t freeUs = 0;  // the first 4095 tests
        uint64_t lastUs = 0;  // the 4096th
        bool allEmpty   = true;
    };
    std::vector<Round> rounds;
    PowerOn("wait 1000");
    ASSERT_EQ(Run([&] {
                  for (int round = 0; round < 3; ++round) {
                      Round r;
                      uint64_t start = pc::PcNowUs();
                      for (int i = 1; i < 4096; ++i) {
                          r.allEmpty = KeyTestFindsNothing() && r.allEmpty;
                      }
                      r.freeUs   = pc::PcNowUs() - start;
                      r.allEmpty = KeyTestFindsNothing() && r.allEmpty;
                      r.lastUs   = pc::PcNowUs() - start - r.freeUs;
                      rounds.push_back(r);
                      if (round == 0) {
                          Wait(1000);
                      } else {
                          pc::Registers k;
                          k.ax = 0x0500;  // store a keystroke for the next test to find
                          k.cx = 0x1E61;
                          pc::Interrupt(0x16, k);
                          KeyTestFindsNothing();
                          k.ax = 0x0000;
                          pc::Interrupt(0x16, k);
                      }
                  }
              }),
              0);
    ASSERT_EQ(rounds.size(), 3u);
    for (size_t i = 0; i < rounds.size(); ++i) {
        EXPECT_TRUE(rounds[i].allEmpty) << "round " << i;
        EXPECT_EQ(rounds[i].freeUs, 0u) << "round " << i;
        EXPECT_GT(rounds[i].lastUs, 0u) << "round " << i;
        EXPECT_LE(rounds[i].lastUs, pc::kFramePeriodNs / 1000 + 1)
            << "round " << i << ": to the frame's end";
    }
}

}  // namespace
