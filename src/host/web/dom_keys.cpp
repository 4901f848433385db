/*
 * Turns one browser keydown into BIOS key codes. The key's place is looked up in a table to get a
 * USB usage, and the character it types is reduced to a single code point, or to 0 for a named
 * key. Both go to the shared BIOS key translator, first as a key press and then as text, and the
 * codes of the two steps are joined in one result. The translator object lives as long as its
 * owner, and the press has to reach it before the text.
 */
#include "host/web/dom_keys.h"

#include <array>

namespace host::web {

namespace {

// Pairs a browser key name with its usage. The view owns nothing; it points at string literals,
// which last as long as the program.
struct DomKey {
    std::string_view code;
    KeyUsage usage;
};

// The KeyboardEvent.code names of the keys bios_keys knows, with their usage.
constexpr std::array<DomKey, 102> kDomKeys = {
    {
     {"KeyA", UsageA},
     {"KeyB", UsageB},
     {"KeyC", UsageC},
     {"KeyD", UsageD},
     {"KeyE", UsageE},
     {"KeyF", UsageF},
     {"KeyG", UsageG},
     {"KeyH", UsageH},
     {"KeyI", UsageI},
     {"KeyJ", UsageJ},
     {"KeyK", UsageK},
     {"KeyL", UsageL},
     {"KeyM", UsageM},
     {"KeyN", UsageN},
     {"KeyO", UsageO},
     {"KeyP", UsageP},
     {"KeyQ", UsageQ},
     {"KeyR", UsageR},
     {"KeyS", UsageS},
     {"KeyT", UsageT},
     {"KeyU", UsageU},
     {"KeyV", UsageV},
     {"KeyW", UsageW},
     {"KeyX", UsageX},
     {"KeyY", UsageY},
     {"KeyZ", UsageZ},
     {"Digit1", UsageDigit1},
     {"Digit2", UsageDigit2},
     {"Digit3", UsageDigit3},
     {"Digit4", UsageDigit4},
     {"Digit5", UsageDigit5},
     {"Digit6", UsageDigit6},
     {"Digit7", UsageDigit7},
     {"Digit8", UsageDigit8},
     {"Digit9", UsageDigit9},
     {"Digit0", UsageDigit0},
     {"Enter", UsageReturn},
     {"Escape", UsageEscape},
     {"Backspace", UsageBackspace},
     {"Tab", UsageTab},
     {"Space", UsageSpace},
     {"Minus", UsageMinus},
     {"Equal", UsageEquals},
     {"BracketLeft", UsageLeftBracket},
     {"BracketRight", UsageRightBracket},
     {"Backslash", UsageBackslash},
     {"IntlHash", UsageNonUsHash},
     {"Semicolon", UsageSemicolon},
     {"Quote", UsageApostrophe},
     {"Backquote", UsageGrave},
     {"Comma", UsageComma},
     {"Period", UsagePeriod},
     {"Slash", UsageSlash},
     {"CapsLock", UsageCapsLock},
     {"F1", UsageF1},
     {"F2", UsageF2},
     {"F3", UsageF3},
     {"F4", UsageF4},
     {"F5", UsageF5},
     {"F6", UsageF6},
     {"F7", UsageF7},
     {"F8", UsageF8},
     {"F9", UsageF9},
     {"F10", UsageF10},
     {"ScrollLock", UsageScrollLock},
     {"Insert", UsageInsert},
     {"Home", UsageHome},
     {"PageUp", UsagePageUp},
     {"Delete", UsageDelete},
     {"End", UsageEnd},
     {"PageDown", UsagePageDown},
     {"ArrowRight", UsageRight},
     {"ArrowLeft", UsageLeft},
     {"ArrowDown", UsageDown},
     {"ArrowUp", UsageUp},
     {"NumLock", UsageNumLock},
     {"NumpadDivide", UsageKeypadDivide},
     {"NumpadMultiply", UsageKeypadMultiply},
     {"NumpadSubtract", UsageKeypadMinus},
     {"NumpadAdd", UsageKeypadPlus},
     {"NumpadEnter", UsageKeypadEnter},
     {"Numpad1", UsageKeypad1},
     {"Numpad2", UsageKeypad2},
     {"Numpad3", UsageKeypad3},
     {"Numpad4", UsageKeypad4},
     {"Numpad5", UsageKeypad5},
     {"Numpad6", UsageKeypad6},
     {"Numpad7", UsageKeypad7},
     {"Numpad8", UsageKeypad8},
     {"Numpad9", UsageKeypad9},
     {"Numpad0", UsageKeypad0},
     {"NumpadDecimal", UsageKeypadPeriod},
     {"IntlBackslash", UsageNonUsBackslash},
     {"ControlLeft", UsageLeftCtrl},
     {"ShiftLeft", UsageLeftShift},
     {"AltLeft", UsageLeftAlt},
     {"MetaLeft", UsageLeftGui},
     {"ControlRight", UsageRightCtrl},
     {"ShiftRight", UsageRightShift},
     {"AltRight", UsageRightAlt},
     {"MetaRight", UsageRightGui},
     {"AltGraph", UsageMode},
     }
};

// The one character `key` names ("a", "\u00e9"), or 0 for a named key
// ("Enter", "Shift", "Dead") or more than one code point.
char32_t OneCharacter(std::string_view key)
{
    if (key.empty()) {
        return 0;
    }
    size_t at   = 0;
    // The call moves `at` past the code point it reads, so a lone character leaves `at` at the end
    // of the string. "a" ends at 1 of 1 and gives 'a'; "Enter" stops at 1 of 5 and gives 0.
    char32_t c  = BiosKeyNextCodePoint(key, at);
    bool single = at == key.size();
    return single ? c : 0;
}

}  // namespace

KeyUsage DomKeyUsage(std::string_view code)
{
    // A plain scan in table order, run once per keydown. Names must match exactly, including case.
    for (const DomKey& k : kDomKeys) {
        if (k.code == code) {
            return k.usage;
        }
    }
    // Reached by names outside the table, such as "F11". DomKeyTranslator::KeyDown passes this 0
    // on like any other usage, so a character the key types still gets its chance as text.
    return static_cast<KeyUsage>(0);
}

KeyCodes DomKeyTranslator::KeyDown(std::string_view code, std::string_view key, unsigned modifiers,
                                   bool& fullScreen)
{
    fullScreen     = false;
    char32_t typed = OneCharacter(key);
    // The letter follows the user's layout, not the key's place: on a French keyboard the key
    // named "KeyQ" types "a", so the translator gets UsageQ with the letter 'a'. It stays 0 for
    // digits, accented letters and named keys.
    char letter    = 0;
    if (typed >= 'a' && typed <= 'z') {
        letter = static_cast<char>(typed);
    } else if (typed >= 'A' && typed <= 'Z') {
        // Folds capitals to lower case, so Shift or Caps Lock does not change the letter: 'Q' is
        // 81 - 65 + 97 = 113, 'q'.
        letter = static_cast<char>(typed - 'A' + 'a');
    }
    KeyCodes out = translator.KeyDown(DomKeyUsage(code), letter, modifiers, fullScreen);
    // Named keys are kept out here; otherwise "Enter" would be typed as five letters.
    if (typed != 0) {
        // The browser sends no text event of its own: the key's character is
        // the text, which the translator drops when the press made a code.
        KeyCodes text = translator.Text(key);
        // Text codes go after those of the press, from slot 0 if it made none. The second test
        // stops at the end of the fixed array, and codes beyond it are dropped.
        for (int i = 0; i < text.count && out.count < static_cast<int>(out.codes.size()); i++) {
            out.codes[out.count++] = text.codes[i];
        }
    }
    return out;
}

}  // namespace host::web
