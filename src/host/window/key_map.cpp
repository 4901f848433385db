/*
 * Adapts SDL's key presses, typed text and wheel turns to the BIOS key functions. Modifier bits
 * are remapped and layout keys reduced to plain letters before a call is passed on; only the wheel
 * is turned into codes here. KeyTranslator keeps one translator between calls, so presses and
 * their text must go to the same object in the order they arrive.
 */
#include "host/window/key_map.h"

#include "pc/key_codes.h"

namespace host::window {

namespace {

// SDL's modifier bits as bios_keys names them. AltGr arrives as KMOD_MODE,
// not as Alt: it types characters.
unsigned Modifiers(uint16_t sdl)
{
    unsigned m = 0;
    m |= (sdl & KMOD_SHIFT) != 0 ? kModShift : 0;
    m |= (sdl & KMOD_CTRL) != 0 ? kModCtrl : 0;
    m |= (sdl & KMOD_ALT) != 0 ? kModAlt : 0;
    m |= (sdl & KMOD_GUI) != 0 ? kModGui : 0;
    m |= (sdl & KMOD_NUM) != 0 ? kModNumLock : 0;
    return m;
}

char LayoutLetter(SDL_Keycode layoutKey)
{
    // SDL's letter keycodes equal lower-case ASCII, so the cast is enough; other keys give 0.
    return layoutKey >= SDLK_a && layoutKey <= SDLK_z ? static_cast<char>(layoutKey) : 0;
}

}  // namespace

KeyAction KeyMapKeyDown(SDL_Scancode scancode, SDL_Keycode layoutKey, uint16_t modifiers)
{
    return BiosKeyDown(static_cast<KeyUsage>(scancode), LayoutLetter(layoutKey),
                       Modifiers(modifiers));
}

bool KeyMapCharacter(char32_t character, uint8_t scan, uint16_t& code)
{
    return BiosKeyCharacter(character, scan, code);
}

char32_t KeyMapNextCodePoint(std::string_view utf8, size_t& at)
{
    return BiosKeyNextCodePoint(utf8, at);
}

KeyCodes KeyTranslator::KeyDown(const SDL_Keysym& key, bool& fullScreen)
{
    return translator.KeyDown(static_cast<KeyUsage>(key.scancode), LayoutLetter(key.sym),
                              Modifiers(key.mod), fullScreen);
}

KeyCodes KeyTranslator::Text(std::string_view utf8)
{
    return translator.Text(utf8);
}

KeyCodes KeyMapWheel(int steps)
{
    KeyCodes codes;
    uint16_t code = steps > 0 ? pc::kKeyWordUp : pc::kKeyWordDown;
    int count     = steps > 0 ? steps : -steps;
    // Steps beyond the array's size are dropped, and 0 steps give no codes.
    for (int i = 0; i < count && codes.count < static_cast<int>(codes.codes.size()); ++i) {
        codes.codes[static_cast<size_t>(codes.count++)] = code;
    }
    return codes;
}

}  // namespace host::window
