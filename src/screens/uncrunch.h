#pragma once

#include <cstdint>

#include "screens/screens.h"

// Decodes a crunched stream into video cells of colour text memory from
// `destination` (a byte offset into B800h). Reads at most `length` bytes.
void UncrunchScreen(const uint8_t* source, uint16_t destination, uint16_t length);

// The same for a built-in picture.
inline void UncrunchScreen(const CrunchedScreen& screen, uint16_t destination)
{
    UncrunchScreen(screen.data, destination, screen.length);
}
