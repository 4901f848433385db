#pragma once

#include <SDL_keyboard.h>
#include <array>
#include <cstdint>
#include <string_view>

// SDL key events to the codes a PC keyboard BIOS (INT 16h, function 00h)
// stores: scan code << 8 | character. Pure decisions, so the tables are
// tested without a window.
namespace host::window {

enum class KeyActionKind {
    Modifier,          // Shift, Ctrl, Alt and the like: no code of their own
    NoCode,            // a key without a code here (F11, Ctrl-Up: extended-only keys)
    Code,              // deliver `code`
    AwaitText,         // a character key: its character comes from text input
    ToggleFullScreen,  // Alt-Enter: the desktop's, never the program's
};

struct KeyAction {
    KeyActionKind kind = KeyActionKind::NoCode;
    uint16_t code      = 0;  // Code: the BIOS code; AwaitText: the scan code << 8
};

// One key press. `layoutKey` is the keymap's key for the scancode, so that
// Alt-D and Ctrl-C follow the letters printed on the user's keys.
KeyAction KeyMapKeyDown(SDL_Scancode scancode, SDL_Keycode layoutKey, uint16_t modifiers);

// The BIOS code for one typed character (code page 437); `scan` is the scan
// code of the key that typed it, or 0 when none is known (an input method),
// in which case the US position of the character is used. False when the
// character has no code page 437 form.
bool KeyMapCharacter(char32_t character, uint8_t scan, uint16_t& code);

// Codes made by one event: a text event holds at most 31 bytes of UTF-8.
struct KeyCodes {
    std::array<uint16_t, 32> codes{};
    int count = 0;
};

// Decodes one UTF-8 sequence at `at`, advancing it; U+FFFD for a bad one.
char32_t KeyMapNextCodePoint(std::string_view utf8, size_t& at);

// A turn of the mouse wheel: each step away from the user is typed as Up,
// each step towards the user as Down (`steps` as SDL counts them, positive
// away, with the desktop's "natural scrolling" already undone by the
// caller). At most the codes a KeyCodes holds.
KeyCodes KeyMapWheel(int steps);

// Pairs key presses with the text input that follows them.
class KeyTranslator {
  public:
    // The codes of one key press; `fullScreen` is set for Alt-Enter.
    KeyCodes KeyDown(const SDL_Keysym& key, bool& fullScreen);
    KeyCodes Text(std::string_view utf8);

  private:
    uint8_t pendingScan = 0;      // the character key whose text is expected
    bool swallowText    = false;  // the last key press already made its code
};

}  // namespace host::window
