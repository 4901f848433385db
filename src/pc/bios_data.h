#pragma once

#include <cstdint>

// The BIOS data area at 0040:0000: where the BIOS keeps its facts, as a
// program reading the same bytes sees them. Only the PC knows this map; a
// host reads what it needs from the Display.
namespace pc {

constexpr uint16_t kBdaShiftFlags     = 0x17;
constexpr uint16_t kBdaKeyboardHead   = 0x1A;  // word, offset of the next key
constexpr uint16_t kBdaKeyboardTail   = 0x1C;  // word, offset of the next free slot
constexpr uint16_t kBdaKeyboardStart  = 0x1E;  // 16 words of the keyboard ring
constexpr uint16_t kBdaKeyboardEnd    = 0x3E;  // one past the last slot
constexpr uint16_t kBdaVideoMode      = 0x49;
constexpr uint16_t kBdaColumns        = 0x4A;  // word
constexpr uint16_t kBdaPageSize       = 0x4C;  // word, bytes
constexpr uint16_t kBdaPageStart      = 0x4E;  // word, byte offset of the active page
constexpr uint16_t kBdaCursorPage0    = 0x50;  // column byte, then row byte (0-based), 8 pages
constexpr uint16_t kBdaCursorType     = 0x60;  // word: end line, then start line
constexpr uint16_t kBdaActivePage     = 0x62;
constexpr uint16_t kBdaCrtcPort       = 0x63;  // word
constexpr uint16_t kBdaModeControl    = 0x65;
constexpr uint16_t kBdaPalette        = 0x66;
constexpr uint16_t kBdaKeyBufferStart = 0x80;  // word: the ring's offsets, for programs that look
constexpr uint16_t kBdaKeyBufferEnd   = 0x82;  // word
constexpr uint16_t kBdaLastRow        = 0x84;  // rows - 1
constexpr uint16_t kBdaCharHeight     = 0x85;  // word, scan lines

}  // namespace pc
