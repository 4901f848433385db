#pragma once

#include "textui/short_string.h"

#include <cstdint>

// One line typed at the hardware cursor, echoed in PipeAttr, with backspace,
// Enter to accept and Esc to give up (empty result).
// inputMode bits 0-3: 0 any character with a to z as capitals, 1 any
// character as typed, 2-15 digits only; bit 4: backspace puts back the cell
// that was under the cursor at the start instead of a blank.
constexpr uint8_t kLineInputCapitals    = 0x00;
constexpr uint8_t kLineInputAsTyped     = 0x01;
constexpr uint8_t kLineInputDigits      = 0x02;
constexpr uint8_t kLineInputRestoreCell = 0x10;

ShortString<255> LineInput(uint8_t maxLength, uint8_t inputMode);
