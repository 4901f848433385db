/*
 * Copies words or bytes one at a time through emulated memory. The direction of each loop decides
 * which overlapping blocks survive: a source cell has to be read before the copy writes over it.
 */
#include "dos/block_moves.h"

#include "pc/memory.h"

void MoveWords(uint16_t sourceSegment, uint16_t sourceOffset, uint16_t destSegment,
               uint16_t destOffset, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) {
        // The step is cut to 16 bits as well: i = 32768 gives step 0, the first word again.
        uint16_t step = static_cast<uint16_t>(2 * i);
        pc::MemWriteWord(
            destSegment, static_cast<uint16_t>(destOffset + step),
            pc::MemReadWord(sourceSegment, static_cast<uint16_t>(sourceOffset + step)));
    }
}

void MoveBytesUpward(uint16_t sourceSegment, uint16_t sourceOffset, uint16_t destSegment,
                     uint16_t destOffset, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) {
        pc::MemWriteByte(destSegment, static_cast<uint16_t>(destOffset + i),
                         pc::MemReadByte(sourceSegment, static_cast<uint16_t>(sourceOffset + i)));
    }
}

void MoveBytesDownward(uint16_t sourceSegment, uint16_t sourceLastOffset, uint16_t destSegment,
                       uint16_t destLastOffset, uint16_t count)
{
    // Within one segment, last offsets 12 and 14 with count 3 move bytes 12, 11, 10 to 14, 13, 12;
    // upward, byte 12 would be overwritten before it was read.
    for (uint16_t i = 0; i < count; i++) {
        pc::MemWriteByte(
            destSegment, static_cast<uint16_t>(destLastOffset - i),
            pc::MemReadByte(sourceSegment, static_cast<uint16_t>(sourceLastOffset - i)));
    }
}

void GatherCharacters(uint16_t sourceSegment, uint16_t sourceOffset, uint16_t destSegment,
                      uint16_t destOffset, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) {
        pc::MemWriteByte(
            destSegment, static_cast<uint16_t>(destOffset + i),
            pc::MemReadByte(sourceSegment, static_cast<uint16_t>(sourceOffset + 2 * i)));
    }
}
