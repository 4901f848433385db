#pragma once

#include <cstdint>
#include <string_view>

// Keystrokes as a PC keyboard BIOS reports them: scan code << 8 | character.
namespace host::headless {

// A named key of the script: Esc, Enter, Space, Backspace, Tab, Up, Down,
// Left, Right, PgUp, PgDn, Home, End, Ins, Del, F1-F10, Alt-A to Alt-Z
// (case does not matter). False for any other name.
bool KeyNameToCode(std::string_view name, uint16_t& code);
// The key that types code page 437 character c on a US keyboard (shifted
// where it must be); characters without a key come as from the numeric pad
// with Alt held, scan code 0.
uint16_t CharToKeyCode(uint8_t c);

}  // namespace host::headless
