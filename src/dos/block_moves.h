#pragma once

#include <cstdint>

// Copies between far addresses of the PC, as the processor's string moves
// make them: offsets wrap at 16 bits inside their segments.

// `count` 16-bit words, lowest address first; the blocks may overlap when
// the destination lies below the source.
void MoveWords(uint16_t sourceSegment, uint16_t sourceOffset, uint16_t destSegment,
               uint16_t destOffset, uint16_t count);
// `count` bytes, lowest address first.
void MoveBytesUpward(uint16_t sourceSegment, uint16_t sourceOffset, uint16_t destSegment,
                     uint16_t destOffset, uint16_t count);
// `count` bytes, highest address first; the offsets name the last byte of
// each block (for overlapping blocks whose destination lies above the source).
void MoveBytesDownward(uint16_t sourceSegment, uint16_t sourceLastOffset, uint16_t destSegment,
                       uint16_t destLastOffset, uint16_t count);
// `count` bytes taken from every second source byte (the characters of
// video cells) into consecutive destination bytes.
void GatherCharacters(uint16_t sourceSegment, uint16_t sourceOffset, uint16_t destSegment,
                      uint16_t destOffset, uint16_t count);
