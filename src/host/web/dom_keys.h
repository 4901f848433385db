#pragma once

#include "host/bios_keys.h"

#include <string_view>

// The browser's key events to keyboard BIOS codes: KeyboardEvent.code names
// the key by its place (a USB HID usage), KeyboardEvent.key carries the
// character the user's layout types. Pure, so it is tested without a browser.
namespace host::web {

// The usage of a KeyboardEvent.code ("KeyA", "F5", "Numpad7"); 0 for a key a
// PC keyboard does not have.
KeyUsage DomKeyUsage(std::string_view code);

// Pairs each keydown with the character its `key` names, as the window host
// pairs a key press with the text input that follows it.
class DomKeyTranslator {
  public:
    // The codes of one keydown (a repeat too: the browser repeats a held key
    // as the desktop does); `fullScreen` is set for Alt-Enter.
    KeyCodes KeyDown(std::string_view code, std::string_view key, unsigned modifiers,
                     bool& fullScreen);

  private:
    BiosKeyTranslator translator;
};

}  // namespace host::web
