#pragma once

#include <cstdint>

// The DAC's table as a test reads it, without the index ports.
namespace pc {

// One colour component (0 red, 1 green, 2 blue) of the table, 0-63.
uint8_t DacComponent(int colour, int component);

}  // namespace pc
