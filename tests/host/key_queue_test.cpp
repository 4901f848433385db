/*
 * Checks that keys leave a bounded queue in arrival order and that a full queue refuses the new
 * key and keeps the old ones; the key comes back through the caller's word, with the return value
 * telling success from failure.
 */
#include "host/key_queue.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(KeyQueueTest, KeysComeOutInTheOrderTheyWentIn)
{
    KeyQueue queue(8);
    uint16_t word = 0;
    EXPECT_FALSE(queue.Take(word)) << "an empty queue has no key";
    ASSERT_TRUE(queue.Push(0x1E61));
    ASSERT_TRUE(queue.Push(0x3062));
    ASSERT_TRUE(queue.Take(word));
    EXPECT_EQ(word, 0x1E61);
    ASSERT_TRUE(queue.Push(0x2E63));  // behind the key still waiting
    ASSERT_TRUE(queue.Take(word));
    EXPECT_EQ(word, 0x3062);
    ASSERT_TRUE(queue.Take(word));
    EXPECT_EQ(word, 0x2E63);
    EXPECT_FALSE(queue.Take(word));
    EXPECT_EQ(word, 0x2E63) << "a failed take leaves the word alone";
}

TEST(KeyQueueTest, AFullQueueLosesTheNewKeysAndKeepsTheOld)
{
    KeyQueue queue(3);
    for (uint16_t key : {0x011B, 0x1C0D, 0x4800}) {
        ASSERT_TRUE(queue.Push(key));
    }
    EXPECT_FALSE(queue.Push(0x5000)) << "a fourth key has no room";
    EXPECT_EQ(queue.Count(), 3u);
    uint16_t word = 0;
    for (uint16_t key : {0x011B, 0x1C0D, 0x4800}) {
        ASSERT_TRUE(queue.Take(word));
        EXPECT_EQ(word, key);
    }
    EXPECT_TRUE(queue.Empty());
    // Room depends on the keys waiting now, not on how many were ever pushed: three takes from a
    // queue of 3 make space for 0x5000.
    EXPECT_TRUE(queue.Push(0x5000)) << "room again once the keys are taken";
    queue.Clear();
    EXPECT_FALSE(queue.Take(word)) << "a cleared queue has no key";
}

}  // namespace
}  // namespace host
