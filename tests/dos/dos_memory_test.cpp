/*
 * Checks allocation and release of DOS memory blocks and the query for the largest free one. The
 * fixture registers its own error byte before the test, so most outcomes are checked both as a
 * return value and in that byte.
 */
#include "dos/dos_memory.h"
#include "pc_test.h"

namespace {

class DosMemoryTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        DosMemoryInit();
        DosSetErrorVar(error);
    }
    // Starts nonzero, so reading 0 later shows that the registered byte was written.
    uint8_t error = 0xAA;
};

TEST_F(DosMemoryTest, BlocksComeAndGo)
{
    uint32_t before = DosLargestFreeBlock();
    EXPECT_EQ(error, 0);
    EXPECT_GT(before, 512u * 1024) << "most of 640 KiB is free";
    EXPECT_LT(before, 640u * 1024);
    EXPECT_EQ(before % 16, 0u);
    EXPECT_EQ(DosLargestFreeKilobytes(), before / 1024);

    uint16_t segment = 0;
    EXPECT_EQ(DosAllocateBlock(64, segment), 0);
    EXPECT_NE(segment, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(DosLargestFreeBlock(), before - 64 * 1024 - 16) << "the block and its header";
    EXPECT_EQ(DosFreeBlock(segment), 0);
    EXPECT_EQ(DosLargestFreeBlock(), before);

    EXPECT_EQ(DosFreeBlock(segment), 9) << "freed twice";
    EXPECT_EQ(error, 9);
    uint16_t none = 0xAAAA;
    EXPECT_EQ(DosAllocateBlock(639, none), 8);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(error, 8);
    // 1024 KiB is 1024 * 64 = 65536 paragraphs, one more than 16 bits can count.
    EXPECT_EQ(DosAllocateBlock(1024, none), 8) << "too many paragraphs for 16 bits";
    EXPECT_EQ(DosLargestFreeBlock(), before);
    EXPECT_EQ(error, 0) << "the largest block query clears the error";
}

}  // namespace
