#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Key presses to the codes a PC keyboard BIOS (INT 16h, function 00h)
// stores: scan code << 8 | character. The keys are named by their USB HID
// usage, which SDL's scancodes and the browser's KeyboardEvent.code both
// follow, so the window and the web host share these pure decisions.
namespace host {

// USB HID keyboard usages (page 07h) of the keys a PC keyboard has.
enum KeyUsage : uint16_t {
    UsageA              = 0x04,
    UsageB              = 0x05,
    UsageC              = 0x06,
    UsageD              = 0x07,
    UsageE              = 0x08,
    UsageF              = 0x09,
    UsageG              = 0x0A,
    UsageH              = 0x0B,
    UsageI              = 0x0C,
    UsageJ              = 0x0D,
    UsageK              = 0x0E,
    UsageL              = 0x0F,
    UsageM              = 0x10,
    UsageN              = 0x11,
    UsageO              = 0x12,
    UsageP              = 0x13,
    UsageQ              = 0x14,
    UsageR              = 0x15,
    UsageS              = 0x16,
    UsageT              = 0x17,
    UsageU              = 0x18,
    UsageV              = 0x19,
    UsageW              = 0x1A,
    UsageX              = 0x1B,
    UsageY              = 0x1C,
    UsageZ              = 0x1D,
    UsageDigit1         = 0x1E,
    UsageDigit2         = 0x1F,
    UsageDigit3         = 0x20,
    UsageDigit4         = 0x21,
    UsageDigit5         = 0x22,
    UsageDigit6         = 0x23,
    UsageDigit7         = 0x24,
    UsageDigit8         = 0x25,
    UsageDigit9         = 0x26,
    UsageDigit0         = 0x27,
    UsageReturn         = 0x28,
    UsageEscape         = 0x29,
    UsageBackspace      = 0x2A,
    UsageTab            = 0x2B,
    UsageSpace          = 0x2C,
    UsageMinus          = 0x2D,
    UsageEquals         = 0x2E,
    UsageLeftBracket    = 0x2F,
    UsageRightBracket   = 0x30,
    UsageBackslash      = 0x31,
    UsageNonUsHash      = 0x32,
    UsageSemicolon      = 0x33,
    UsageApostrophe     = 0x34,
    UsageGrave          = 0x35,
    UsageComma          = 0x36,
    UsagePeriod         = 0x37,
    UsageSlash          = 0x38,
    UsageCapsLock       = 0x39,
    UsageF1             = 0x3A,
    UsageF2             = 0x3B,
    UsageF3             = 0x3C,
    UsageF4             = 0x3D,
    UsageF5             = 0x3E,
    UsageF6             = 0x3F,
    UsageF7             = 0x40,
    UsageF8             = 0x41,
    UsageF9             = 0x42,
    UsageF10            = 0x43,
    UsageScrollLock     = 0x47,
    UsageInsert         = 0x49,
    UsageHome           = 0x4A,
    UsagePageUp         = 0x4B,
    UsageDelete         = 0x4C,
    UsageEnd            = 0x4D,
    UsagePageDown       = 0x4E,
    UsageRight          = 0x4F,
    UsageLeft           = 0x50,
    UsageDown           = 0x51,
    UsageUp             = 0x52,
    UsageNumLock        = 0x53,
    UsageKeypadDivide   = 0x54,
    UsageKeypadMultiply = 0x55,
    UsageKeypadMinus    = 0x56,
    UsageKeypadPlus     = 0x57,
    UsageKeypadEnter    = 0x58,
    UsageKeypad1        = 0x59,
    UsageKeypad2        = 0x5A,
    UsageKeypad3        = 0x5B,
    UsageKeypad4        = 0x5C,
    UsageKeypad5        = 0x5D,
    UsageKeypad6        = 0x5E,
    UsageKeypad7        = 0x5F,
    UsageKeypad8        = 0x60,
    UsageKeypad9        = 0x61,
    UsageKeypad0        = 0x62,
    UsageKeypadPeriod   = 0x63,
    UsageNonUsBackslash = 0x64,
    UsageLeftCtrl       = 0xE0,
    UsageLeftShift      = 0xE1,
    UsageLeftAlt        = 0xE2,
    UsageLeftGui        = 0xE3,
    UsageRightCtrl      = 0xE4,
    UsageRightShift     = 0xE5,
    UsageRightAlt       = 0xE6,
    UsageRightGui       = 0xE7,
    UsageMode           = 0x101,  // no HID usage: the AltGr-like mode key as SDL reports it
};

// Modifier state of a key press.
constexpr unsigned kModShift   = 1;
constexpr unsigned kModCtrl    = 2;
constexpr unsigned kModAlt     = 4;  // Alt proper; AltGr types characters and is none of these
constexpr unsigned kModGui     = 8;
constexpr unsigned kModNumLock = 16;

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

// One key press. `layoutLetter` is the letter ('a'-'z') the user's keymap
// puts on the key, or 0, so that Alt-D and Ctrl-C follow the printed letters.
KeyAction BiosKeyDown(KeyUsage usage, char layoutLetter, unsigned modifiers);

// The BIOS code for one typed character (code page 437); `scan` is the scan
// code of the key that typed it, or 0 when none is known (an input method),
// in which case the US position of the character is used. False when the
// character has no code page 437 form.
bool BiosKeyCharacter(char32_t character, uint8_t scan, uint16_t& code);

// Codes made by one event: a text event holds at most 31 bytes of UTF-8.
struct KeyCodes {
    std::array<uint16_t, 32> codes{};
    int count = 0;
};

// Decodes one UTF-8 sequence at `at`, advancing it; U+FFFD for a bad one.
char32_t BiosKeyNextCodePoint(std::string_view utf8, size_t& at);

// Pairs key presses with the text input that follows them.
class BiosKeyTranslator {
  public:
    // The codes of one key press; `fullScreen` is set for Alt-Enter.
    KeyCodes KeyDown(KeyUsage usage, char layoutLetter, unsigned modifiers, bool& fullScreen);
    KeyCodes Text(std::string_view utf8);

  private:
    uint8_t pendingScan = 0;      // the character key whose text is expected
    bool swallowText    = false;  // the last key press already made its code
};

}  // namespace host
