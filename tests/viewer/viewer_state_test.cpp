/*
 * Checks that the viewer's helpers wipe the colour text segment, drop waiting keys and reset the
 * shared viewer record. Memory and the record are touched directly, while console and keyboard
 * calls go through Run. Each test first puts other contents in place, so a helper that did nothing
 * would fail.
 */
#include "pc/bios_keyboard.h"
#include "pc/memory.h"
#include "pc_test.h"
#include "textui/console.h"
#include "textui/primitives.h"
#include "viewer/viewer_state.h"

#include <array>
#include <gtest/gtest.h>

namespace {

class ViewerStateTest : public PcTest {};

TEST_F(ViewerStateTest, ClearVideoMemoryZeroesTheWholeTextSegment)
{
    std::array<uint8_t, 0x8000> fill;
    fill.fill(0xAA);
    // Two 32 KiB writes cover the full 64 KiB, so a zero found later can only come from the clear.
    pc::MemWrite({pc::kColourTextSegment, 0}, fill.data(), 0x8000);
    pc::MemWrite({pc::kColourTextSegment, 0x8000}, fill.data(), 0x8000);
    pc::MemWriteByte(pc::kMonoTextSegment, 0, 0x55);
    ClearVideoMemory();
    const uint8_t* text = pc::MemColourText();
    // Beyond 30000 bytes too: a picture commonly reaches row 206 (32960
    // bytes), and rows below it must not show through a later picture.
    const int offsets[] = {0, 29998, 29999, 30000, 32959, 32960, 0x8000, 65534, 65535};
    for (int at : offsets) {
        EXPECT_EQ(text[at], 0) << "offset " << at;
    }
    for (int at = 0; at < 0x10000; ++at) {
        ASSERT_EQ(text[at], 0) << "offset " << at;
    }
    EXPECT_EQ(pc::MemReadByte(pc::kMonoTextSegment, 0), 0x55) << "other memory stays";
}

TEST_F(ViewerStateTest, FlushKeyboardBufferDropsTheKeysTypedAhead)
{
    QueueKeys({0x1E61, 0x011B, 0x5000});
    // These starting values differ from the expected results, so an assignment that never ran
    // shows up as a failure.
    int waitingBefore = -1, waitingAfter = -1;
    bool pressedAfter = true;
    ASSERT_EQ(Run([&] {
                  ConsoleInit();
                  WaitMs(50);  // the keys reach the BIOS ring
                  waitingBefore = pc::KbdRingCount();
                  FlushKeyboardBuffer();
                  waitingAfter = pc::KbdRingCount();
                  pressedAfter = ConsoleKeyPressed();
              }),
              0);
    EXPECT_EQ(waitingBefore, 3);
    EXPECT_EQ(waitingAfter, 0);
    EXPECT_FALSE(pressedAfter);
    // The buffer works on afterwards.
    QueueKey(0x1E61);
    uint8_t key = 0;
    // ConsoleInit is not called again here, so this read relies on the console state left by the
    // first Run.
    ASSERT_EQ(Run([&] { key = ConsoleReadKey(); }), 0);
    EXPECT_EQ(key, 'a');
}

TEST_F(ViewerStateTest, InitEmptiesTheRecord)
{
    viewer.viewMode          = 2;
    viewer.selectedName      = "PIC.ANS";
    // Entry 200 lies far past the entryCount of 9, so a reset that cleared only the counted
    // entries would be caught.
    viewer.entries[200].kind = KindDirectory;
    viewer.entryCount        = 9;
    viewer.scrollPosition    = 1234;
    ViewerStateInit();
    EXPECT_EQ(viewer.viewMode, 0);
    EXPECT_TRUE(viewer.selectedName.Empty());
    EXPECT_EQ(viewer.entries[200].kind, KindEmpty);
    EXPECT_EQ(viewer.entryCount, 0);
    EXPECT_EQ(viewer.scrollPosition, 0);
}

}  // namespace
