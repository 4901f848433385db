/*
 * Turns key presses and typed text into 16-bit keyboard codes, scan code in the high byte and
 * character in the low one. BiosKeyDown looks a key up in a constant table and either gives its
 * code at once or, for a character key without Ctrl or Alt, only its scan code. BiosKeyTranslator
 * keeps that scan code until the text arrives, then decodes the UTF-8, converts each character to
 * code page 437 and joins the two. KeyDown must therefore see a press before Text sees its
 * characters. The two share a pending scan code and a flag that drops text for a press already
 * answered.
 */
#include "host/bios_keys.h"

#include "host/cp437.h"
#include "pc/key_codes.h"

namespace host {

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
    KeyUsage usage;
    KeyClass kind;
    uint8_t scan;
    // For a Text key, normal and shift are not delivered: only their low bytes are read, when
    // BiosKeyCharacter looks for the key of a character.
    uint16_t normal, shift, ctrl, alt;
};

// The cast through uint8_t keeps a char above 7Fh from sign-extending over the scan code. Ch(0x1E,
// 'a') is 1E61h.
constexpr uint16_t Ch(uint8_t scan, char c)
{
    return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c));
}
// A code with character 0, which marks a key that types nothing: Sc(0x48) is 4800h.
constexpr uint16_t Sc(uint8_t scan)
{
    return static_cast<uint16_t>(scan << 8);
}
// A letter: Ctrl gives its control character, Alt the bare scan code.
constexpr PcKey Letter(KeyUsage usage, uint8_t scan, char lower)
{
    // For 'd' with scan code 20h: 2064h plain, 2044h with Shift, 'd' - 'a' + 1 = 4 and so 2004h
    // with Ctrl, and 2000h with Alt.
    return {usage,
            KeyClass::Text,
            scan,
            Ch(scan, lower),
            Ch(scan, static_cast<char>(lower - 'a' + 'A')),
            Ch(scan, static_cast<char>(lower - 'a' + 1)),
            Sc(scan)};
}
// Each shift state has its own run of ten consecutive scan codes, so n must stay within 1 to 10;
// F3 is the start of a run plus 2.
constexpr PcKey FKey(KeyUsage usage, int n)  // F1 to F10
{
    auto scan = static_cast<uint8_t>(pc::kScanF1 + n - 1);
    return {usage,
            KeyClass::Fixed,
            scan,
            Sc(scan),
            Sc(static_cast<uint8_t>(pc::kScanShiftF1 + n - 1)),
            Sc(static_cast<uint8_t>(pc::kScanCtrlF1 + n - 1)),
            Sc(static_cast<uint8_t>(pc::kScanAltF1 + n - 1))};
}

using K                 = KeyClass;
// The order matters, as both searches take the first match: FindKey by usage, BiosKeyCharacter by
// character among the Text rows. A usage should appear once, since a second row for it would never
// be found by FindKey.
constexpr PcKey kKeys[] = {
    Letter(UsageA, 0x1E, 'a'),
    Letter(UsageB, 0x30, 'b'),
    Letter(UsageC, 0x2E, 'c'),
    Letter(UsageD, 0x20, 'd'),
    Letter(UsageE, 0x12, 'e'),
    Letter(UsageF, 0x21, 'f'),
    Letter(UsageG, 0x22, 'g'),
    Letter(UsageH, 0x23, 'h'),
    Letter(UsageI, 0x17, 'i'),
    Letter(UsageJ, 0x24, 'j'),
    Letter(UsageK, 0x25, 'k'),
    Letter(UsageL, 0x26, 'l'),
    Letter(UsageM, 0x32, 'm'),
    Letter(UsageN, 0x31, 'n'),
    Letter(UsageO, 0x18, 'o'),
    Letter(UsageP, 0x19, 'p'),
    Letter(UsageQ, 0x10, 'q'),
    Letter(UsageR, 0x13, 'r'),
    Letter(UsageS, 0x1F, 's'),
    Letter(UsageT, 0x14, 't'),
    Letter(UsageU, 0x16, 'u'),
    Letter(UsageV, 0x2F, 'v'),
    Letter(UsageW, 0x11, 'w'),
    Letter(UsageX, 0x2D, 'x'),
    Letter(UsageY, 0x15, 'y'),
    Letter(UsageZ, 0x2C, 'z'),
 // The digit row: Alt gives 78h-83h; Ctrl only where ASCII has a control
  // character (Ctrl-2 NUL, Ctrl-6 RS, Ctrl-minus US).
    {        UsageDigit1,   K::Text, 0x02,  Ch(0x02,     '1'),  Ch(0x02,     '!'),        0, Sc(0x78)           },
    { UsageDigit2,   K::Text, 0x03,  Ch(0x03,     '2'),  Ch(0x03,     '@'), Sc(0x03), Sc(0x79)                             },
    { UsageDigit3,   K::Text, 0x04,  Ch(0x04,     '3'),  Ch(0x04,     '#'),        0, Sc(0x7A)                    },
    { UsageDigit4,   K::Text, 0x05,  Ch(0x05,     '4'),  Ch(0x05,     '$'),        0, Sc(0x7B)               },
    { UsageDigit5,   K::Text, 0x06,  Ch(0x06,     '5'),  Ch(0x06,     '%'),        0, Sc(0x7C)                   },
    { UsageDigit6,   K::Text, 0x07,  Ch(0x07,     '6'),  Ch(0x07,     '^'),  Ch(0x07,    0x1E),                    Sc(0x7D)},
    { UsageDigit7,   K::Text, 0x08,  Ch(0x08,     '7'),  Ch(0x08,     '&'),        0, Sc(0x7E)                   },
    { UsageDigit8,   K::Text, 0x09,  Ch(0x09,     '8'),  Ch(0x09,     '*'),        0, Sc(0x7F)                   },
    { UsageDigit9,   K::Text, 0x0A,  Ch(0x0A,     '9'),  Ch(0x0A,     '('),        0, Sc(0x80)                   },
    { UsageDigit0,   K::Text, 0x0B,  Ch(0x0B,     '0'),  Ch(0x0B,     ')'),        0, Sc(0x81)                   },
    { UsageMinus,   K::Text, 0x0C,  Ch(0x0C,     '-'),  Ch(0x0C,     '_'),  Ch(0x0C,    0x1F),                    Sc(0x82)},
    { UsageEquals,   K::Text, 0x0D,  Ch(0x0D,     '='),  Ch(0x0D,     '+'),        0, Sc(0x83)                   },
    { UsageLeftBracket,   K::Text, 0x1A,  Ch(0x1A,     '['),  Ch(0x1A,     '{'),  Ch(0x1A,    0x1B),                   0},
    { UsageRightBracket,   K::Text, 0x1B,  Ch(0x1B,     ']'),  Ch(0x1B,     '}'),  Ch(0x1B,    0x1D),                   0},
    { UsageSemicolon,   K::Text, 0x27,  Ch(0x27,     ';'),  Ch(0x27,     ':'),        0,        0           },
    { UsageApostrophe,   K::Text, 0x28,  Ch(0x28,    '\''),  Ch(0x28,     '"'),        0,        0                             },
    { UsageGrave,   K::Text, 0x29,  Ch(0x29,     '`'),  Ch(0x29,     '~'),        0,        0                                      },
    { UsageBackslash,   K::Text, 0x2B,  Ch(0x2B,    '\\'),  Ch(0x2B,     '|'),  Ch(0x2B,    0x1C),                                      0},
    { UsageNonUsHash,   K::Text, 0x2B,  Ch(0x2B,    '\\'),  Ch(0x2B,     '|'),  Ch(0x2B,    0x1C),                    0},
    { UsageComma,   K::Text, 0x33,  Ch(0x33,     ','),  Ch(0x33,     '<'),        0,        0               },
    { UsagePeriod,   K::Text, 0x34,  Ch(0x34,     '.'),  Ch(0x34,     '>'),        0,        0                   },
    { UsageSlash,   K::Text, 0x35,  Ch(0x35,     '/'),  Ch(0x35,     '?'),        0,        0                     },
    { UsageSpace,   K::Text, 0x39,  Ch(0x39,     ' '),  Ch(0x39,     ' '),  Ch(0x39,     ' '),                   Ch(0x39, ' ')},
 // The 102nd key of European keyboards; after backslash so that "\" typed
  // without a key finds 2Bh.
    { UsageNonUsBackslash,   K::Text, 0x56,  Ch(0x56,    '\\'),  Ch(0x56,     '|'),        0,        0                           },

    { UsageEscape,  K::Fixed, 0x01,  Ch(0x01,    0x1B),  Ch(0x01,    0x1B),  Ch(0x01,    0x1B),                           0},
    { UsageBackspace,  K::Fixed, 0x0E,  Ch(0x0E,    0x08),  Ch(0x0E,    0x08),  Ch(0x0E,    0x7F),          0},
    { UsageTab,  K::Fixed, 0x0F,  Ch(0x0F,    0x09), Sc(0x0F),        0,        0         },
    { UsageReturn,  K::Fixed, 0x1C,  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0A),                           0},
    FKey(UsageF1, 1),
    FKey(UsageF2, 2),
    FKey(UsageF3, 3),
    FKey(UsageF4, 4),
    FKey(UsageF5, 5),
    FKey(UsageF6, 6),
    FKey(UsageF7, 7),
    FKey(UsageF8, 8),
    FKey(UsageF9, 9),
    FKey(UsageF10, 10),
 // The grey keys: function 00h gives them the keypad's codes, and Shift
  // changes nothing.
    { UsageHome,  K::Fixed, 0x47, Sc(0x47), Sc(0x47), Sc(0x77),        0         },
    { UsageUp,  K::Fixed, 0x48, Sc(0x48), Sc(0x48),        0,        0         },
    { UsagePageUp,  K::Fixed, 0x49, Sc(0x49), Sc(0x49), Sc(0x84),        0         },
    { UsageLeft,  K::Fixed, 0x4B, Sc(0x4B), Sc(0x4B), Sc(0x73),        0         },
    { UsageRight,  K::Fixed, 0x4D, Sc(0x4D), Sc(0x4D), Sc(0x74),        0         },
    { UsageEnd,  K::Fixed, 0x4F, Sc(0x4F), Sc(0x4F), Sc(0x75),        0         },
    { UsageDown,  K::Fixed, 0x50, Sc(0x50), Sc(0x50),        0,        0         },
    { UsagePageDown,  K::Fixed, 0x51, Sc(0x51), Sc(0x51), Sc(0x76),        0         },
    { UsageInsert,  K::Fixed, 0x52, Sc(0x52), Sc(0x52),        0,        0         },
    { UsageDelete,  K::Fixed, 0x53, Sc(0x53), Sc(0x53),        0,        0         },
 // The keypad. The centre key has no code without Num Lock.
    { UsageKeypad7, K::Keypad, 0x47, Sc(0x47),  Ch(0x47,     '7'), Sc(0x77),        0         },
    { UsageKeypad8, K::Keypad, 0x48, Sc(0x48),  Ch(0x48,     '8'),        0,        0         },
    { UsageKeypad9, K::Keypad, 0x49, Sc(0x49),  Ch(0x49,     '9'), Sc(0x84),        0         },
    { UsageKeypad4, K::Keypad, 0x4B, Sc(0x4B),  Ch(0x4B,     '4'), Sc(0x73),        0         },
    { UsageKeypad5, K::Keypad, 0x4C,        0,  Ch(0x4C,     '5'),        0,        0         },
    { UsageKeypad6, K::Keypad, 0x4D, Sc(0x4D),  Ch(0x4D,     '6'), Sc(0x74),        0         },
    { UsageKeypad1, K::Keypad, 0x4F, Sc(0x4F),  Ch(0x4F,     '1'), Sc(0x75),        0         },
    { UsageKeypad2, K::Keypad, 0x50, Sc(0x50),  Ch(0x50,     '2'),        0,        0         },
    { UsageKeypad3, K::Keypad, 0x51, Sc(0x51),  Ch(0x51,     '3'), Sc(0x76),        0         },
    { UsageKeypad0, K::Keypad, 0x52, Sc(0x52),  Ch(0x52,     '0'),        0,        0         },
    { UsageKeypadPeriod, K::Keypad, 0x53, Sc(0x53),  Ch(0x53,     '.'),        0,        0         },
    { UsageKeypadDivide,  K::Fixed, 0x35,  Ch(0x35,     '/'),  Ch(0x35,     '/'),        0,        0         },
    { UsageKeypadMultiply,  K::Fixed, 0x37,  Ch(0x37,     '*'),  Ch(0x37,     '*'),        0,        0              },
    { UsageKeypadMinus,  K::Fixed, 0x4A,  Ch(0x4A,     '-'),  Ch(0x4A,     '-'),        0,        0          },
    { UsageKeypadPlus,  K::Fixed, 0x4E,  Ch(0x4E,     '+'),  Ch(0x4E,     '+'),        0,        0},
    { UsageKeypadEnter,  K::Fixed, 0x1C,  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0D),  Ch(0x1C,    0x0A),          0},
};
// Catches a row lost or added by accident; a deliberate change to the table must change this
// number too.
static_assert(std::size(kKeys) == 90);

// The result points into the constant table, so it stays valid. It is null for a usage without a
// row, which includes the modifiers and the lock keys.
const PcKey* FindKey(KeyUsage usage)
{
    for (const PcKey& k : kKeys) {
        if (k.usage == usage) {
            return &k;
        }
    }
    return nullptr;
}

// The lock keys count as modifiers here, so pressing one between a character key and its text does
// not disturb the pairing in BiosKeyTranslator.
bool IsModifier(KeyUsage usage)
{
    switch (usage) {
    case UsageLeftShift:
    case UsageRightShift:
    case UsageLeftCtrl:
    case UsageRightCtrl:
    case UsageLeftAlt:
    case UsageRightAlt:
    case UsageLeftGui:
    case UsageRightGui:
    case UsageMode:
    case UsageCapsLock:
    case UsageNumLock:
    case UsageScrollLock: return true;
    default: return false;
    }
}

// Turns the table's 0 into a NoCode action, so a code of 0 is never delivered as a key.
KeyAction CodeOrNothing(uint16_t code)
{
    return code != 0 ? KeyAction{KeyActionKind::Code, code} : KeyAction{};
}

}  // namespace

KeyAction BiosKeyDown(KeyUsage usage, char layoutLetter, unsigned modifiers)
{
    // Has to come before the lookup: modifiers have no row, and the NoCode they would get makes
    // the translator forget the pending scan code.
    if (IsModifier(usage)) {
        return {KeyActionKind::Modifier, 0};
    }
    const PcKey* key = FindKey(usage);
    // AltGr is not Alt: it types characters.
    bool alt   = (modifiers & kModAlt) != 0;
    bool ctrl  = (modifiers & kModCtrl) != 0;
    bool shift = (modifiers & kModShift) != 0;
    bool enter = usage == UsageReturn || usage == UsageKeypadEnter;
    // Tested before the table, where Alt with either Enter key is 0 and would give NoCode.
    if (alt && !ctrl && enter) {
        return {KeyActionKind::ToggleFullScreen, 0};
    }
    // After this test the key has a row and at most one of Alt and Ctrl is down, so the choice
    // between the two columns below is unambiguous.
    if (key == nullptr || (modifiers & kModGui) != 0 || (alt && ctrl)) {
        return {};
    }
    if (alt || ctrl) {
        // Letters follow the keymap, so Alt-D is the key that says D.
        if (layoutLetter >= 'a' && layoutLetter <= 'z') {
            // The letter usages run from A to Z without a gap, so 'd' gives 04h + 3 = 07h, UsageD.
            // The whole row is replaced, scan code included: Ctrl on the US Y key, where the
            // keymap says 'z', gives 2C1Ah, the code of Ctrl-Z.
            const PcKey* letter = FindKey(static_cast<KeyUsage>(UsageA + (layoutLetter - 'a')));
            if (letter != nullptr) {
                key = letter;
            }
        }
        return CodeOrNothing(alt ? key->alt : key->ctrl);
    }
    switch (key->kind) {
    // Only the scan code goes out, with the low byte 0. The character is left to the text event
    // because the table knows the US layout alone.
    case KeyClass::Text: return {KeyActionKind::AwaitText, static_cast<uint16_t>(key->scan << 8)};
    case KeyClass::Fixed: return CodeOrNothing(shift ? key->shift : key->normal);
    case KeyClass::Keypad: {
        bool numLock = (modifiers & kModNumLock) != 0;
        // The inequality is an exclusive or. Keypad 7 gives 4737h with Num Lock on, and 4700h when
        // Shift is held as well; keypad 5 without either has 0 in the table and gives no code.
        return CodeOrNothing(numLock != shift ? key->shift : key->normal);
    }
    }
    return {};
}

// Sets code only when it returns true; on false the caller's value is left as it was.
bool BiosKeyCharacter(char32_t character, uint8_t scan, uint16_t& code)
{
    uint8_t c = 0;
    // Control characters come from their keys (Enter, Tab, Ctrl-letters),
    // never from text, even where code page 437 draws a glyph for them.
    if (!UnicodeToCp437(character, c) || c < 0x20 || c == 0x7F) {
        return false;
    }
    // Characters from 80h up are on no row of the table, so without a known key they keep scan
    // code 0: U+00E9 becomes 0082h.
    if (scan == 0 && c < 0x80) {
        for (const PcKey& k : kKeys) {
            // Only Text rows are searched, so '+' is found on the equals key as 0D2Bh and not on
            // the keypad. The shift column makes '!' find the key of '1', giving 0221h.
            if (k.kind == KeyClass::Text && ((k.normal & 0xFF) == c || (k.shift & 0xFF) == c)) {
                scan = k.scan;
                break;
            }
        }
    }
    code = static_cast<uint16_t>(scan << 8 | c);
    return true;
}

// The caller must pass an at below utf8.size(), since the first byte is read unchecked. At least
// one byte is consumed on each call, so a loop over the text ends even on bad input.
char32_t BiosKeyNextCodePoint(std::string_view utf8, size_t& at)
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
        // The mask leaves the payload bits of the lead byte. C3h A9h starts with 3, then 3 << 6 |
        // 29h makes E9h.
        c    = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        c    = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        c    = lead & 0x07;
    } else {
        // A stray continuation byte or a lead of F8h and above is skipped alone.
        return kBad;
    }
    for (int i = 0; i < more; ++i) {
        if (at >= utf8.size() || (byte(at) & 0xC0) != 0x80) {
            // The offending byte is not consumed, so it can begin the next sequence: C3h 41h gives
            // U+FFFD and then 'A'.
            return kBad;
        }
        c = c << 6 | (byte(at++) & 0x3F);
    }
    // The smallest code point that needs each number of continuation bytes. It rejects overlong
    // forms: C0h 80h decodes to 0, below 80h. The next line also rejects surrogates and values
    // past the end of Unicode.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return kBad;
    }
    return c;
}

KeyCodes BiosKeyTranslator::KeyDown(KeyUsage usage, char layoutLetter, unsigned modifiers,
                                    bool& fullScreen)
{
    KeyCodes out;
    // Cleared on every call, so the caller sees true for the Alt-Enter press alone.
    fullScreen       = false;
    KeyAction action = BiosKeyDown(usage, layoutLetter, modifiers);
    switch (action.kind) {
    case KeyActionKind::Modifier:
        // Leaves the pairing alone: a modifier may come between a key and its text.
        break;
    case KeyActionKind::AwaitText:
        pendingScan = static_cast<uint8_t>(action.code >> 8);
        // An earlier key may have set this without any text following; left set, it would cost
        // this key its character.
        swallowText = false;
        break;
    case KeyActionKind::ToggleFullScreen: fullScreen = true; [[fallthrough]];
    case KeyActionKind::NoCode:
    case KeyActionKind::Code:
        // The key made its code (or none); some systems also send text for
        // Alt-x, Ctrl-x and keypad keys, which must not arrive twice.
        pendingScan = 0;
        // Set for keys without a code too. It lasts until one Text call uses it up or a character
        // key clears it.
        swallowText = true;
        if (action.kind == KeyActionKind::Code) {
            out.codes[out.count++] = action.code;
        }
        break;
    }
    return out;
}

KeyCodes BiosKeyTranslator::Text(std::string_view utf8)
{
    KeyCodes out;
    // Drops the whole event, but only one.
    if (swallowText) {
        swallowText = false;
        return out;
    }
    size_t at = 0;
    // Stops when the array is full; the rest of the text is dropped.
    while (at < utf8.size() && out.count < static_cast<int>(out.codes.size())) {
        char32_t c    = BiosKeyNextCodePoint(utf8, at);
        uint16_t code = 0;
        if (BiosKeyCharacter(c, pendingScan, code)) {
            out.codes[out.count++] = code;
        }
        // The key pressed accounts for the first character only, even if that one had no code.
        // With 1Eh pending, "ab" gives 1E61h, then 3062h by the search for 'b'.
        pendingScan = 0;
    }
    return out;
}

}  // namespace host
