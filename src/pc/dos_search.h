#pragma once

#include "pc/memory.h"

#include <cstdint>
#include <string_view>

// Find first and find next (4Eh/4Fh) with the DOS search record in the disk
// transfer area: 00h-14h the search's own state, 15h attribute, 16h time,
// 18h date, 1Ah size (32 bits), 1Eh the name (13 bytes, zero-terminated).
namespace pc {

constexpr uint16_t kDtaBytes = 43;

void DosSearchPowerOn();

// Normal and read-only entries always match; hidden, system and directory
// entries only when `attributes` asks for them. "." and ".." come first in
// a sub-directory. 0, 2 or 3 for a bad path, 15 for an absent drive, 18
// when nothing matches.
uint16_t DosFindFirst(std::string_view mask, uint8_t attributes, FarPtr dta);
// The next match of the search the record holds; 18 at the end.
uint16_t DosFindNext(FarPtr dta);

}  // namespace pc
