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

}  // namespace host::terminal
