#pragma once

#include "pc/interrupts.h"
#include "pc/memory.h"

#include <cstdint>
#include <string_view>

// How the DOS units hand a name to INT 21h: zero-terminated in a 256-byte
// buffer of emulated memory, cut to 255 characters, at DS:DX (ES:DI for the
// second name of a rename).

constexpr uint16_t kDosNameBufferBytes = 256;

// Copies `name` into `buffer` with its zero byte.
void DosPutName(pc::FarPtr buffer, std::string_view name);

// Calls INT 21h `function` with `name` put into `buffer` and given at DS:DX;
// the other registers are as `r` has them. The registers come back.
pc::Registers DosCallWithName(uint8_t function, pc::FarPtr buffer, std::string_view name,
                              pc::Registers r = {});
