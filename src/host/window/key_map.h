#pragma once

#include "host/bios_keys.h"

#include <SDL_keyboard.h>
#include <cstdint>
#include <string_view>

// SDL key events to the codes a PC keyboard BIOS (INT 16h, function 00h)
// stores: SDL's scancodes are the USB HID usages host/bios_keys decides on.
namespace host::window {

using host::KeyAction;
using host::KeyActionKind;
using host::KeyCodes;

// One key press. `layoutKey` is the keymap's key for the scancode, so that
// Alt-D and Ctrl-C follow the letters printed on the user's keys.
KeyAction KeyMapKeyDown(SDL_Scancode scancode, SDL_Keycode layoutKey, uint16_t modifiers);

// The BIOS code for one typed character: BiosKeyCharacter.
bool KeyMapCharacter(char32_t character, uint8_t scan, uint16_t& code);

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
    BiosKeyTranslator translator;
};

}  // namespace host::window
