/*
 * Checks how segment and offset pairs reach memory, where bytes, words and blocks wrap, what
 * power-on leaves in memory, and how space for data is handed out.
 */
#include "pc/memory.h"
#include "pc_test.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using pc::FarPtr;

class MemoryTest : public PcTest {};

TEST_F(MemoryTest, SegmentAndOffsetAddressTheSameByteAnyWay)
{
    // The address is segment * 16 + offset: 12340h + 5 and 10000h + 2345h are both 12345h.
    pc::MemWriteByte(0x1234, 0x0005, 0xAB);
    EXPECT_EQ(pc::MemReadByte(0x1000, 0x2345), 0xAB);
    EXPECT_EQ(pc::MemReadByte(0x1234, 0x0005), 0xAB);
}

TEST_F(MemoryTest, WordsAreLittleEndianAndWrapInsideTheSegment)
{
    pc::MemWriteWord(0x2000, 0xFFFF, 0xBEEF);
    EXPECT_EQ(pc::MemReadByte(0x2000, 0xFFFF), 0xEF);
    EXPECT_EQ(pc::MemReadByte(0x2000, 0x0000), 0xBE) << "the high byte wraps to offset 0";
    // 3000:0000 is address 30000h, the byte right after 2000:FFFF.
    EXPECT_EQ(pc::MemReadByte(0x3000, 0x0000), 0x00) << "not into the next 64 KiB";
    EXPECT_EQ(pc::MemReadWord(0x2000, 0xFFFF), 0xBEEF);
}

TEST_F(MemoryTest, TheTopSegmentReachesAbove1MiBAndNoFurther)
{
    pc::MemWriteByte(0xFFFF, 0xFFFF, 0x5A);  // 10FFEFh, the highest address there is
    EXPECT_EQ(pc::MemReadByte(0xFFFF, 0xFFFF), 0x5A);
    // The low byte 34h goes to the top address, and the high byte 12h wraps to offset 0 of the
    // same segment.
    pc::MemWriteWord(0xFFFF, 0xFFFF, 0x1234);
    EXPECT_EQ(pc::MemReadByte(0xFFFF, 0x0000), 0x12);  // FFFF0h
}

TEST_F(MemoryTest, BlockCopiesWrapInsideTheSegment)
{
    std::array<uint8_t, 4> in = {1, 2, 3, 4};
    // Two bytes fit before the end of the segment, and 3 and 4 land at offsets 0 and 1.
    pc::MemWrite(FarPtr{0x3000, 0xFFFE}, in.data(), 4);
    EXPECT_EQ(pc::MemReadByte(0x3000, 0xFFFF), 2);
    EXPECT_EQ(pc::MemReadByte(0x3000, 0x0000), 3);
    EXPECT_EQ(pc::MemReadByte(0x3000, 0x0001), 4);
    std::array<uint8_t, 4> out{};
    pc::MemRead(FarPtr{0x3000, 0xFFFE}, out.data(), 4);
    EXPECT_EQ(out, in);
}

TEST_F(MemoryTest, TextSegmentsAndBiosDataAreWhereTheProgramsLook)
{
    pc::MemWriteByte(pc::kColourTextSegment, 0xFFFF, 0x77);
    EXPECT_EQ(pc::MemColourText()[0xFFFF], 0x77) << "colour text memory has 64 KiB";
    pc::MemWriteByte(pc::kBdaSegment, 0x49, 0x03);
    EXPECT_EQ(pc::MemBiosData()[0x49], 0x03);
    // Equal pointers: the display looks at the text memory itself, so there is no copy to keep up
    // to date.
    EXPECT_EQ(Display().textMemory, pc::MemColourText());
}

TEST_F(MemoryTest, PowerOnClearsMemoryAndTheTextScreenHoldsBlanks)
{
    pc::MemWriteByte(0x5000, 0, 1);
    PowerOn();
    EXPECT_EQ(pc::MemReadByte(0x5000, 0), 0);
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 0), 0x0720);
    // 7FFEh is the last word of the first 32 KiB. 0720h is a space, 20h, with attribute 07h.
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 0x7FFE), 0x0720);
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, 0x8000), 0) << "beyond a VGA's 32 KiB";
}

TEST_F(MemoryTest, ReservedDataIsAlignedZeroedAndRunsOut)
{
    FarPtr a = pc::MemReserveData(10);
    FarPtr b = pc::MemReserveData(1);
    EXPECT_NE(a.segment, 0);
    EXPECT_EQ(a.offset, 0);
    EXPECT_EQ(b.segment, a.segment + 1) << "10 bytes take one paragraph";
    EXPECT_LT(a.segment, pc::kDosArenaFirstSegment) << "below the DOS memory arena";
    EXPECT_EQ(pc::MemReadByte(a.segment, 0), 0);
    // FFF0h bytes would fit an empty 64 KiB segment, but a and b already take 32: 65520 + 32 is
    // more than 65536. Segment 0 reports the failure.
    FarPtr big = pc::MemReserveData(0xFFF0);
    EXPECT_EQ(big.segment, 0) << "the 64 KiB data segment is full";
    EXPECT_EQ(big.offset, 0);
    PowerOn();
    EXPECT_EQ(pc::MemReserveData(10).segment, a.segment) << "power-on starts it afresh";
}

}  // namespace
