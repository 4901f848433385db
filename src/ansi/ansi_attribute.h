#pragma once

#include <cstdint>

// The colour text attribute as the interpreter changes it: bit 7 blink,
// bits 6-4 background, bit 3 bright, bits 2-0 foreground. Pure functions,
// so the attribute table is testable without a machine.

constexpr uint8_t kAttrLightGreyOnBlack = 0x07;

// Background 0, keeping blink, bright and foreground (CR, LF and FF do this).
uint8_t AnsiClearBackground(uint8_t attr);
// Bright cleared, then foreground and background exchanged; blink stays.
uint8_t AnsiReverseVideo(uint8_t attr);
// One value of a colour sequence (ESC[...m) applied to `attr`; values
// outside the table leave it as it is.
uint8_t AnsiApplyAttribute(uint8_t attr, int16_t value);
