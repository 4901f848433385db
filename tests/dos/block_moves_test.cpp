/*
 * Checks the block copies between segments of the PC's memory: word and byte moves, overlapping
 * ranges, gathering characters from screen cells, and offsets that wrap. Text is put into memory,
 * moved and read back.
 */
#include "dos/block_moves.h"
#include "pc/memory.h"
#include "pc_test.h"

#include <string>

namespace {

class BlockMovesTest : public PcTest {
  protected:
    static void Put(uint16_t segment, uint16_t offset, std::string_view text)
    {
        pc::MemWrite({segment, offset}, text.data(), static_cast<uint16_t>(text.size()));
    }
    static std::string Get(uint16_t segment, uint16_t offset, uint16_t n)
    {
        std::string text(n, '\0');
        pc::MemRead({segment, offset}, text.data(), n);
        return text;
    }
};

TEST_F(BlockMovesTest, WordsAndBytesUpward)
{
    Put(0x3000, 0, "abcdefgh");
    MoveWords(0x3000, 0, 0x4000, 0, 3);
    EXPECT_EQ(Get(0x4000, 0, 8), std::string("abcdef\0\0", 8));
    MoveBytesUpward(0x3000, 1, 0x4000, 0, 3);
    // The last d is left over from the word move before; only three bytes were replaced.
    EXPECT_EQ(Get(0x4000, 0, 4), "bcdd");
    // Overlapping, the destination below the source: as a string move.
    MoveWords(0x3000, 2, 0x3000, 0, 3);
    EXPECT_EQ(Get(0x3000, 0, 8), "cdefghgh");
}

TEST_F(BlockMovesTest, BytesDownwardCopyOverlapsUpwards)
{
    Put(0x3000, 0, "abcdef");
    // The offsets name the last byte of each range, and the copy runs down from there: 3 to 5,
    // then 2 to 4, so no source byte is overwritten before it is read.
    MoveBytesDownward(0x3000, 3, 0x3000, 5, 4);  // "abcd" two places up
    EXPECT_EQ(Get(0x3000, 0, 6), "ababcd");
}

TEST_F(BlockMovesTest, GatherTakesTheCharactersOfCells)
{
    Put(0x3000, 0, "H\x07i\x07!\x0F");
    GatherCharacters(0x3000, 0, 0x4000, 0, 3);
    EXPECT_EQ(Get(0x4000, 0, 3), "Hi!");
}

TEST_F(BlockMovesTest, OffsetsWrapInsideTheSegment)
{
    Put(0x3000, 0xFFFE, "ab");
    Put(0x3000, 0, "cd");
    MoveWords(0x3000, 0xFFFE, 0x4000, 0xFFFE, 2);
    EXPECT_EQ(Get(0x4000, 0xFFFE, 2), "ab");
    EXPECT_EQ(Get(0x4000, 0, 2), "cd") << "the destination wraps too";
    EXPECT_EQ(pc::MemReadByte(0x5000, 0), 0) << "nothing past the segment";
}

}  // namespace
