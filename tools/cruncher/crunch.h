#pragma once

#include "cruncher/ans_grid.h"

#include <cstdint>
#include <vector>

// The inverse of UncrunchScreen: a grid turned into the shortest stream this
// simple scheme gives, cell for cell what the grid holds.
namespace art {

// Colour commands only where the attribute changes (the decoder starts at
// 00), runs of spaces (19h n) and of other characters (1Ah n ch) where they
// are shorter than literals, characters below 20h only through 1Ah, 18h
// between rows. Trailing empty rows write nothing and are left out.
std::vector<uint8_t> Crunch(const Grid& grid);

}  // namespace art
