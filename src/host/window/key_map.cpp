#include "host/window/key_map.h"

#include "host/cp437.h"

namespace host::window {

namespace {

// How a key makes its code without Ctrl or Alt.
enum class KeyClass {
    Text,    // the character comes from text input (keymap-aware); normal/shift are the US ones
    Fixed,   // normal and shift are the codes
    Keypad,  // normal with Num Lock off, shift with it on (Shift inverts Num Lock)
};

// One key of the PC keyboard as the keyboard BIOS reports it through INT 16h
// function 00h. 0 marks a combination that function 00h does not return
// (the extended codes of function 10h: Alt-Tab, Ctrl-Up, F11...).
struct PcKey {
    SDL_Scancode sdl;
    KeyClass kind;
    uint8_t scan;
    uint16_t normal, shift, ctrl, alt;
};

constexpr uint16_t Ch(uint8_t scan, char c)
{
    return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
}
constexpr uint16_t Sc(uint8_t scan)
{
    return static_cast<uint16_t>(scan << 8);
}
// A letter: Ctrl gives its control character, Alt the bare scan code.
constexpr PcKey Letter(SDL_Scancode sdl, uint8_t scan, char lower)
{
    return {sdl,
            KeyClass::Text,
            scan,
            Ch(scan, lower),
            Ch(scan, static_cast<char>(lower - 'a' + 'A')),
            Ch(scan, static_cast<char>(lower - 'a' + 1)),
            Sc(scan)};
}
constexpr PcKey FKey(SDL_Scancode sdl, int n)  // F1 to F10
{
    auto scan = static_cast<uint8_t>(0x3B + n - 1);
    return {sdl,
            KeyClass::Fixed,
            scan,
            Sc(scan),
            Sc(static_cast<uint8_t>(0x54 + n - 1)),
            Sc(static_cast<uint8_t>(0x5E + n - 1)),
            Sc(static_cast<uint8_t>(0x68 + n - 1))};
}

using K                 = KeyClass;
constexpr PcKey kKeys[] = {
    Letter(SDL_SCANCODE_A, 0x1E, 'a'),
    Letter(SDL_SCANCODE_B, 0x30, 'b'),
    Letter(SDL_SCANCODE_C, 0x2E, 'c'),
    Letter(SDL_SCANCODE_D, 0x20, 'd'),
    Letter(SDL_SCANCODE_E, 0x12, 'e'),
    Letter(SDL_SCANCODE_F, 0x21, 'f'),
    Letter(SDL_SCANCODE_G, 0x22, 'g'),
    Letter(SDL_SCANCODE_H, 0x23, 'h'),
    Letter(SDL_SCANCODE_I, 0x17, 'i'),
    Letter(SDL_SCANCODE_J, 0x24, 'j'),
    Letter(SDL_SCANCODE_K, 0x25, 'k'),
    Letter(SDL_SCANCODE_L, 0x26, 'l'),
    Letter(SDL_SCANCODE_M, 0x32, 'm'),
    Letter(SDL_SCANCODE_N, 0x31, 'n'),
    Letter(SDL_SCANCODE_O, 0x18, 'o'),
    Letter(SDL_SCANCODE_P, 0x19, 'p'),
    Letter(SDL_SCANCODE_Q, 0x10, 'q'),
    Letter(SDL_SCANCODE_R, 0x13, 'r'),
    Letter(SDL_SCANCODE_S, 0x1F, 's'),
    Letter(SDL_SCANCODE_T, 0x14, 't'),
    Letter(SDL_SCANCODE_U, 0x16, 'u'),
    Letter(SDL_SCANCODE_V, 0x2F, 'v'),
    Letter(SDL_SCANCODE_W, 0x11, 'w'),
    Letter(SDL_SCANCODE_X, 0x2D, 'x'),
    Letter(SDL_SCANCODE_Y, 0x15, 'y'),
    Letter(SDL_SCANCODE_Z, 0x2C, 'z'),
 // The digit row: Alt gives 78h-83h; Ctrl only where ASCII has a control
  // character (Ctrl-2 NUL, Ctrl-6 RS, Ctrl-minus US).
    {             SDL_SCANCODE_1,   K::Text, 0x02,  Ch(0x02,     '1'),  Ch(0x02,     '!'),        0, Sc(0x78)                   },
    { SDL_SCANCODE_2,   K::Text, 0x03,  Ch(0x03,     '2'),  Ch(0x03,     '@'), Sc(0x03), Sc(0x79)                                             },
    { SDL_SCANCODE_3,   K::Text, 0x04,  Ch(0x04,     '3'),  Ch(0x04,     '#'),        0, Sc(0x7A)                            },
    { SDL_SCANCODE_4,   K::Text, 0x05,  Ch(0x05,     '4'),  Ch(0x05,     '$'),        0, Sc(0x7B)                       },
    { SDL_SCANCODE_5,   K::Text, 0x06,  Ch(0x06,     '5'),  Ch(0x06,     '%'),        0, Sc(0x7C)                           },
    { SDL_SCANCODE_6,   K::Text, 0x07,  Ch(0x07,     '6'),  Ch(0x07,     '^'),  Ch(0x07,    0x1E),                            Sc(0x7D)},
    { SDL_SCANCODE_7,   K::Text, 0x08,  Ch(0x08,     '7'),  Ch(0x08,     '&'),        0, Sc(0x7E)                           },
    { SDL_SCANCODE_8,   K::Text, 0x09,  Ch(0x09,     '8'),  Ch(0x09,     '*'),        0, Sc(0x7F)                           },
    { SDL_SCANCODE_9,   K::Text, 0x0A,  Ch(0x0A,     '9'),  Ch(0x0A,     '('),        0, Sc(0x80)                           },
    { SDL_SCANCODE_0,   K::Text, 0x0B,  Ch(0x0B,     '0'),  Ch(0x0B,     ')'),        0, Sc(0x81)                           },
    { SDL_SCANCODE_MINUS,   K::Text, 0x0C,  Ch(0x0C,     '-'),  Ch(0x0C,     '_'),  Ch(0x0C,    0x1F),                            Sc(0x82)},
    { SDL_SCANCODE_EQUALS,   K::Text, 0x0D,  Ch(0x0D,     '='),  Ch(0x0D,     '+'),        0, Sc(0x83)                           },
    { SDL_SCANCODE_LEFTBRACKET,   K::Text, 0x1A,  Ch(0x1A,     '['),  Ch(0x1A,     '{'),  Ch(0x1A,    0x1B),                           0},
    { SDL_SCANCODE_RIGHTBRACKET,   K::Text, 0x1B,  Ch(0x1B,     ']'),  Ch(0x1B,     '}'),  Ch(0x1B,    0x1D),                           0},
    { SDL_SCANCODE_SEMICOLON,   K::Text, 0x27,  Ch(0x27,     ';'),  Ch(0x27,     ':'),        0,        0                   },
    { SDL_SCANCODE_APOSTROPHE,   K::Text, 0x28,  Ch(0x28,    '\''),  Ch(0x28,     '"'),        0,        0                                             },
    { SDL_SCANCODE_GRAVE,   K::Text, 0x29,  Ch(0x29,     '`'),  Ch(0x29,     '~'),        0,        0                                                      },
    { SDL_SCANCODE_BACKSLASH,   K::Text, 0x2B,  Ch(0x2B,    '\\'),  Ch(0x2B,     '|'),  Ch(0x2B,    0x1C),                                                      0},
    { SDL_SCANCODE_NONUSHASH,   K::Text, 0x2B,  Ch(0x2B,    '\\'),  Ch(0x2B,     '|'),  Ch(0x2B,    0x1C),                            0},
    { SDL_SCANCODE_COMMA,   K::Text, 0x33,  Ch(0x33,     ','),  Ch(0x33,     '<'),        0,        0                       },
    { SDL_SCANCODE_PERIOD,   K::Text, 0x34,  Ch(0x34,     '.'),  Ch(0x34,     '>'),        0,        0                           },
    { SDL_SCANCODE_SLASH,   K::Text, 0x35,  Ch(0x35,     '/'),  Ch(0x35,     '?'),        0,        0                             },
    { SDL_SCANCODE_SPACE,   K::Text, 0x39,  Ch(0x39,     ' '),  Ch(0x39,     ' '),  Ch(0x39,     ' '),                           Ch(0x39, ' ')},
 // The 102nd key of European keyboards; after backslash so that "\" typed
  // without a key finds 2Bh.
    { SDL_SCANCODE_NONUSBACKSLASH,   K::Text, 0x56,  Ch(0x56,    '\\'),  Ch(0x56,     '|'),        0,        0                                   },

    { SDL_SCANCODE_ESCAPE,  K::Fixed, 0x01,  Ch(0x01,    0x1B),  Ch(0x01,    0x1B),  Ch(0x01,    0x1B),                                   0},
    { SDL_SCANCODE_BACKSPACE,  K::Fixed, 0x0E,  Ch(0x0E,    0x08),  Ch(0x0E,    0x08),  Ch(0x0E,    0x7F),                  0},
    { SDL_SCANCODE_TAB,  K::Fixed, 0x0F,  Ch(0x0F,    0x09), Sc(0x0F),        0,        0         },
    { SDL_SCANCODE_RETURN,  K::Fixed, 0x1C,  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0A),                                   0},
    FKey(SDL_SCANCODE_F1, 1),
    FKey(SDL_SCANCODE_F2, 2),
    FKey(SDL_SCANCODE_F3, 3),
    FKey(SDL_SCANCODE_F4, 4),
    FKey(SDL_SCANCODE_F5, 5),
    FKey(SDL_SCANCODE_F6, 6),
    FKey(SDL_SCANCODE_F7, 7),
    FKey(SDL_SCANCODE_F8, 8),
    FKey(SDL_SCANCODE_F9, 9),
    FKey(SDL_SCANCODE_F10, 10),
 // The grey keys: function 00h gives them the keypad's codes, and Shift
  // changes nothing.
    { SDL_SCANCODE_HOME,  K::Fixed, 0x47, Sc(0x47), Sc(0x47), Sc(0x77),        0         },
    { SDL_SCANCODE_UP,  K::Fixed, 0x48, Sc(0x48), Sc(0x48),        0,        0         },
    { SDL_SCANCODE_PAGEUP,  K::Fixed, 0x49, Sc(0x49), Sc(0x49), Sc(0x84),        0         },
    { SDL_SCANCODE_LEFT,  K::Fixed, 0x4B, Sc(0x4B), Sc(0x4B), Sc(0x73),        0         },
    { SDL_SCANCODE_RIGHT,  K::Fixed, 0x4D, Sc(0x4D), Sc(0x4D), Sc(0x74),        0         },
    { SDL_SCANCODE_END,  K::Fixed, 0x4F, Sc(0x4F), Sc(0x4F), Sc(0x75),        0         },
    { SDL_SCANCODE_DOWN,  K::Fixed, 0x50, Sc(0x50), Sc(0x50),        0,        0         },
    { SDL_SCANCODE_PAGEDOWN,  K::Fixed, 0x51, Sc(0x51), Sc(0x51), Sc(0x76),        0         },
    { SDL_SCANCODE_INSERT,  K::Fixed, 0x52, Sc(0x52), Sc(0x52),        0,        0         },
    { SDL_SCANCODE_DELETE,  K::Fixed, 0x53, Sc(0x53), Sc(0x53),        0,        0         },
 // The keypad. The centre key has no code without Num Lock.
    { SDL_SCANCODE_KP_7, K::Keypad, 0x47, Sc(0x47),  Ch(0x47,     '7'), Sc(0x77),        0         },
    { SDL_SCANCODE_KP_8, K::Keypad, 0x48, Sc(0x48),  Ch(0x48,     '8'),        0,        0         },
    { SDL_SCANCODE_KP_9, K::Keypad, 0x49, Sc(0x49),  Ch(0x49,     '9'), Sc(0x84),        0         },
    { SDL_SCANCODE_KP_4, K::Keypad, 0x4B, Sc(0x4B),  Ch(0x4B,     '4'), Sc(0x73),        0         },
    { SDL_SCANCODE_KP_5, K::Keypad, 0x4C,        0,  Ch(0x4C,     '5'),        0,        0         },
    { SDL_SCANCODE_KP_6, K::Keypad, 0x4D, Sc(0x4D),  Ch(0x4D,     '6'), Sc(0x74),        0         },
    { SDL_SCANCODE_KP_1, K::Keypad, 0x4F, Sc(0x4F),  Ch(0x4F,     '1'), Sc(0x75),        0         },
    { SDL_SCANCODE_KP_2, K::Keypad, 0x50, Sc(0x50),  Ch(0x50,     '2'),        0,        0         },
    { SDL_SCANCODE_KP_3, K::Keypad, 0x51, Sc(0x51),  Ch(0x51,     '3'), Sc(0x76),        0         },
    { SDL_SCANCODE_KP_0, K::Keypad, 0x52, Sc(0x52),  Ch(0x52,     '0'),        0,        0         },
    { SDL_SCANCODE_KP_PERIOD, K::Keypad, 0x53, Sc(0x53),  Ch(0x53,     '.'),        0,        0         },
    { SDL_SCANCODE_KP_DIVIDE,  K::Fixed, 0x35,  Ch(0x35,     '/'),  Ch(0x35,     '/'),        0,        0                 },
    { SDL_SCANCODE_KP_MULTIPLY,  K::Fixed, 0x37,  Ch(0x37,     '*'),  Ch(0x37,     '*'),        0,        0                      },
    { SDL_SCANCODE_KP_MINUS,  K::Fixed, 0x4A,  Ch(0x4A,     '-'),  Ch(0x4A,     '-'),        0,        0                  },
    { SDL_SCANCODE_KP_PLUS,  K::Fixed, 0x4E,  Ch(0x4E,     '+'),  Ch(0x4E,     '+'),        0,        0},
    { SDL_SCANCODE_KP_ENTER,  K::Fixed, 0x1C,  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0A),                  0},
};
static_assert(std::size(kKeys) == 90);

const PcKey* FindKey(SDL_Scancode sdl)
{
    for (const PcKey& k : kKeys) {
        if (k.sdl == sdl) {
            return &k;
        }
    }
    return nullptr;
}

bool IsModifier(SDL_Scancode sdl)
{
    switch (sdl) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK: return true;
    default: return false;
    }
}

KeyAction CodeOrNothing(uint16_t code)
{
    return code != 0 ? KeyAction{KeyActionKind::Code, code} : KeyAction{};
}

}  // namespace

KeyAction KeyMapKeyDown(SDL_Scancode scancode, SDL_Keycode layoutKey, uint16_t modifiers)
{
    if (IsModifier(scancode)) {
        return {KeyActionKind::Modifier, 0};
    }
    const PcKey* key = FindKey(scancode);
    // AltGr arrives as KMOD_MODE, not as Alt: it types characters.
    bool alt   = (modifiers & KMOD_ALT) != 0;
    bool ctrl  = (modifiers & KMOD_CTRL) != 0;
    bool shift = (modifiers & KMOD_SHIFT) != 0;
    bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (alt && !ctrl && enter) {
        return {KeyActionKind::ToggleFullScreen, 0};
    }
    if (key == nullptr || (modifiers & KMOD_GUI) != 0 || (alt && ctrl)) {
        return {};
    }
    if (alt || ctrl) {
        // Letters follow the keymap, so Alt-D is the key that says D.
        if (layoutKey >= SDLK_a && layoutKey <= SDLK_z) {
            const PcKey* letter =
                FindKey(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (layoutKey - SDLK_a)));
            if (letter != nullptr) {
                key = letter;
            }
        }
        return CodeOrNothing(alt ? key->alt : key->ctrl);
    }
    switch (key->kind) {
    case KeyClass::Text: return {KeyActionKind::AwaitText, static_cast<uint16_t>(key->scan << 8)};
    case KeyClass::Fixed: return CodeOrNothing(shift ? key->shift : key->normal);
    case KeyClass::Keypad: {
        bool numLock = (modifiers & KMOD_NUM) != 0;
        return CodeOrNothing(numLock != shift ? key->shift : key->normal);
    }
    }
    return {};
}

bool KeyMapCharacter(char32_t character, uint8_t scan, uint16_t& code)
{
    uint8_t c = 0;
    // Control characters come from their keys (Enter, Tab, Ctrl-letters),
    // never from text, even where code page 437 draws a glyph for them.
    if (!UnicodeToCp437(character, c) || c < 0x20 || c == 0x7F) {
        return false;
    }
    if (scan == 0 && c < 0x80) {
        for (const PcKey& k : kKeys) {
            if (k.kind == KeyClass::Text && ((k.normal & 0xFF) == c || (k.shift & 0xFF) == c)) {
                scan = k.scan;
                break;
            }
        }
    }
    code = static_cast<uint16_t>(scan << 8 | c);
    return true;
}

char32_t KeyMapNextCodePoint(std::string_view utf8, size_t& at)
{
    constexpr char32_t kBad = 0xFFFD;
    auto byte               = [&](size_t i) { return static_cast<uint8_t>(utf8[i]); };
    uint8_t lead            = byte(at++);
    int more                = 0;
    char32_t c              = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        more = 1;
        c    = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        c    = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        c    = lead & 0x07;
    } else {
        return kBad;
    }
    for (int i = 0; i < more; ++i) {
        if (at >= utf8.size() || (byte(at) & 0xC0) != 0x80) {
            return kBad;
        }
        c = c << 6 | (byte(at++) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return kBad;
    }
    return c;
}

KeyCodes KeyTranslator::KeyDown(const SDL_Keysym& key, bool& fullScreen)
{
    KeyCodes out;
    fullScreen       = false;
    KeyAction action = KeyMapKeyDown(key.scancode, key.sym, key.mod);
    switch (action.kind) {
    case KeyActionKind::Modifier:
        // Leaves the pairing alone: a modifier may come between a key and its text.
        break;
    case KeyActionKind::AwaitText:
        pendingScan = static_cast<uint8_t>(action.code >> 8);
        swallowText = false;
        break;
    case KeyActionKind::ToggleFullScreen: fullScreen = true; [[fallthrough]];
    case KeyActionKind::NoCode:
    case KeyActionKind::Code:
        // The key made its code (or none); some systems also send text for
        // Alt-x, Ctrl-x and keypad keys, which must not arrive twice.
        pendingScan = 0;
        swallowText = true;
        if (action.kind == KeyActionKind::Code) {
            out.codes[out.count++] = action.code;
        }
        break;
    }
    return out;
}

KeyCodes KeyTranslator::Text(std::string_view utf8)
{
    KeyCodes out;
    if (swallowText) {
        swallowText = false;
        return out;
    }
    size_t at = 0;
    while (at < utf8.size() && out.count < static_cast<int>(out.codes.size())) {
        char32_t c    = KeyMapNextCodePoint(utf8, at);
        uint16_t code = 0;
        if (KeyMapCharacter(c, pendingScan, code)) {
            out.codes[out.count++] = code;
        }
        pendingScan = 0;
    }
    return out;
}

}  // namespace host::window
