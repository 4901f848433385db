#pragma once

#include "screens/screens.h"

#include <cstdint>

// Decodes a crunched stream into video cells of colour text memory from
// `destination` (a byte offset into B800h). Reads at most `length` bytes.
// Each call starts at attribute 00; every new line begins 160 bytes below the
// previous line's start; offsets wrap at 16 bits inside the text segment. A
// run (19h, 1Ah) whose operands would lie past `length` is dropped unwritten.
void UncrunchScreen(const uint8_t* source, uint16_t destination, uint16_t length);

// The same for a built-in picture.
inline void UncrunchScreen(const CrunchedScreen& screen, uint16_t destination)
{
    UncrunchScreen(screen.data, destination, screen.length);
}
