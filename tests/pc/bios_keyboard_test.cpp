/*
 * Drives the keyboard services through interrupt 16h and checks them against the ring buffer in
 * the BIOS data area. Typed keys start in the host's queue, move into the ring when a service runs
 * and leave it at a read. Small helpers wrap the calls, and some tests write the head and tail
 * words directly, since programs share those words with the BIOS.
 */
#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/memory.h"
#include "pc_test.h"

#include <gtest/gtest.h>

namespace {

uint16_t ReadKey()
{
    pc::Registers r;
    r.ax = 0x0000;
    pc::Interrupt(0x16, r);
    return r.ax;
}

// Keyboard test: the key waiting, or 0 when none (zero flag set).
uint16_t TestKey()
{
    pc::Registers r;
    r.ax = 0x0100;
    pc::Interrupt(0x16, r);
    return r.zero ? 0 : r.ax;
}

uint16_t BdaWord(uint16_t at)
{
    return pc::MemReadWord(pc::kBdaSegment, at);
}

// What the programs do to empty the keyboard buffer.
void FlushRing()
{
    pc::MemWriteWord(pc::kBdaSegment, pc::kBdaKeyboardTail, BdaWord(pc::kBdaKeyboardHead));
}

// Gives distinct words, so a lost, repeated or reordered key shows up, and none is the 0 that
// TestKey returns for an empty buffer.
uint16_t Key(int i)
{
    return static_cast<uint16_t>(0x1000 + i);
}

class BiosKeyboardTest : public PcTest {};

TEST_F(BiosKeyboardTest, ReadReturnsScanCodeAndCharacterAndRemovesTheKey)
{
    QueueKeys({0x1E61, 0x3B00});
    EXPECT_EQ(TestKey(), 0x1E61);
    EXPECT_EQ(TestKey(), 0x1E61) << "a test leaves the key in the buffer";
    EXPECT_EQ(ReadKey(), 0x1E61);
    EXPECT_EQ(ReadKey(), 0x3B00);
    EXPECT_EQ(TestKey(), 0);
}

TEST_F(BiosKeyboardTest, TheRingHoldsFifteenAndTheHostKeepsTheRest)
{
    for (int i = 0; i < 40; ++i) {
        QueueKey(Key(i));
    }
    // Queued keys stay with the host until a service runs. This call moves as many as fit: equal
    // head and tail mean empty, so one of the 16 slots stays free, 15 keys enter and 25 of the 40
    // wait.
    TestKey();
    EXPECT_EQ(pc::KbdRingCount(), 15);
    EXPECT_EQ(Host().KeysQueued(), 25u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(ReadKey(), Key(i)) << "key " << i << ": no typed key is lost";
    }
}

TEST_F(BiosKeyboardTest, HeadAndTailWrapAroundTheEndOfTheBuffer)
{
    // 100 keys through a 16-slot ring pass its end several times.
    for (int i = 0; i < 100; ++i) {
        QueueKey(Key(i));
        ASSERT_EQ(ReadKey(), Key(i)) << "key " << i;
        uint16_t head = BdaWord(pc::kBdaKeyboardHead);
        ASSERT_GE(head, pc::kBdaKeyboardStart);
        ASSERT_LT(head, pc::kBdaKeyboardEnd);
        ASSERT_EQ(head, BdaWord(pc::kBdaKeyboardTail));
    }
}

TEST_F(BiosKeyboardTest, AFlushDropsOnlyWhatHadReachedTheRing)
{
    for (int i = 0; i < 20; ++i) {
        QueueKey(Key(i));
    }
    TestKey();  // moves 15 keys into the ring
    FlushRing();
    EXPECT_EQ(pc::KbdRingCount(), 0);
    // Keys 0 to 14 went with the flush; keys 15 to 19 were still with the host, so the next read
    // brings key 15.
    EXPECT_EQ(ReadKey(), Key(15));
}

TEST_F(BiosKeyboardTest, PointersOutsideTheBufferEmptyItInsteadOfStrayingIntoMemory)
{
    // Pairs of head and tail: both zero, a head between two slots, a head just past the last slot,
    // and a head far beyond the buffer.
    const uint16_t cases[][2] = {
        {0x0000, 0x0000},
        {0x001F, 0x001E},
        {0x003E, 0x0020},
        {0xFFFE, 0x001E}
    };
    for (const auto& c : cases) {
        pc::MemWriteWord(pc::kBdaSegment, pc::kBdaKeyboardHead, c[0]);
        pc::MemWriteWord(pc::kBdaSegment, pc::kBdaKeyboardTail, c[1]);
        EXPECT_EQ(TestKey(), 0) << std::hex << c[0] << " " << c[1];
        // An empty answer is not enough: the pointers must be usable again, so a key typed now has
        // to come through.
        QueueKey(0x1C0D);
        EXPECT_EQ(ReadKey(), 0x1C0D) << std::hex << c[0] << " " << c[1];
    }
}

TEST_F(BiosKeyboardTest, StoreKeystrokeFillsTheRingUntilFull)
{
    int stored = 0;
    for (int i = 0; i < 20; ++i) {
        pc::Registers r;
        r.ax = 0x0500;
        r.cx = Key(i);
        pc::Interrupt(0x16, r);
        // AL comes back 0 when the key was stored, so 20 attempts count 15 successes and the five
        // refused ones leave the first key in place.
        stored += r.al() == 0 ? 1 : 0;
    }
    EXPECT_EQ(stored, 15);
    EXPECT_EQ(ReadKey(), Key(0));
}

TEST_F(BiosKeyboardTest, AReadWaitsForAKeyTypedLater)
{
    PowerOn("wait 500\nkey Esc");
    uint16_t key = 0;
    // The wait runs on the virtual clock, so 500 ms is exactly 500000 us.
    ASSERT_EQ(Run([&] { key = ReadKey(); }), 0);
    EXPECT_EQ(key, 0x011B);
    EXPECT_EQ(NowUs(), 500000u);
}

}  // namespace
