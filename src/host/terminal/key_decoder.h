#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Turns the bytes a terminal sends for keystrokes into the (scan code << 8 |
// character) pairs a PC keyboard BIOS produces. Knows the sequences of xterm
// and its relatives (rxvt, the Linux console, VT220), and takes the key
// strings of the terminal's terminfo entry on top.
namespace host::terminal {

// The lone-Esc pause: an ESC with nothing after it for this long is the Esc key.
constexpr int kEscapeWaitMs = 50;

enum class DecodeStatus {
    DecodeKey,       // `code` is a keystroke; `used` bytes are consumed
    DecodeSkip,      // `used` bytes mean nothing to a PC (unknown sequence)
    DecodeNeedMore,  // a sequence has begun; wait for more bytes or the pause
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::DecodeNeedMore;
    size_t used         = 0;
    uint16_t code       = 0;
};

// Extra sequences, from terminfo; consulted before the built-in ones.
struct KeyString {
    std::array<uint8_t, 15> bytes{};
    uint8_t length = 0;
    uint16_t code  = 0;
};
struct KeyTable {
    static constexpr size_t kCapacity = 32;
    std::array<KeyString, kCapacity> entries{};
    size_t count = 0;
};

// Adds a sequence; ignored when empty, longer than 15 bytes, not starting
// with ESC (single bytes are decoded as they are) or when the table is full.
void KeyTableAdd(KeyTable& table, const char* sequence, uint16_t code);

// Decodes the first keystroke in bytes[0..count). With `paused` set, the
// terminal has sent nothing for the lone-Esc pause, so an unfinished
// sequence is taken as far as it goes (a lone ESC is the Esc key).
DecodeResult KeyDecode(const uint8_t* bytes, size_t count, bool paused, const KeyTable* extra);

// PC keyboard BIOS codes used by the terminal host and its tests.
constexpr uint16_t kKeyEsc       = 0x011B;
constexpr uint16_t kKeyEnter     = 0x1C0D;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab       = 0x0F09;
constexpr uint16_t kKeyShiftTab  = 0x0F00;
constexpr uint16_t kKeyUp        = 0x4800;
constexpr uint16_t kKeyDown      = 0x5000;
constexpr uint16_t kKeyLeft      = 0x4B00;
constexpr uint16_t kKeyRight     = 0x4D00;
constexpr uint16_t kKeyHome      = 0x4700;
constexpr uint16_t kKeyEnd       = 0x4F00;
constexpr uint16_t kKeyPgUp      = 0x4900;
constexpr uint16_t kKeyPgDn      = 0x5100;
constexpr uint16_t kKeyIns       = 0x5200;
constexpr uint16_t kKeyDel       = 0x5300;
constexpr uint16_t kKeyF1        = 0x3B00;  // F1 to F10 are 3Bh to 44h

}  // namespace host::terminal
