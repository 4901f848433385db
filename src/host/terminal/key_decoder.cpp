#include "host/terminal/key_decoder.h"

#include "host/cp437.h"
#include "pc/key_codes.h"

#include <cstring>

namespace host::terminal {

namespace {

// The keys that come as escape sequences.
enum class Named { None, Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn, F1 };

// xterm's modifier parameter minus one: these bits.
constexpr int kModShift = 1;
constexpr int kModAlt   = 2;
constexpr int kModCtrl  = 4;

DecodeResult Key(size_t used, uint16_t code)
{
    return {DecodeStatus::DecodeKey, used, code};
}

DecodeResult Skip(size_t used)
{
    return {DecodeStatus::DecodeSkip, used, 0};
}

DecodeResult NeedMore()
{
    return {DecodeStatus::DecodeNeedMore, 0, 0};
}

// The BIOS code of a named key with modifiers; F-keys are F1 + fkey (0-9).
// Combinations a PC keyboard BIOS has no code for come as the plain key.
uint16_t NamedCode(Named key, int fkey, int mods)
{
    if (key == Named::F1) {
        if ((mods & kModAlt) != 0) {
            return static_cast<uint16_t>((pc::kScanAltF1 + fkey) << 8);
        }
        if ((mods & kModCtrl) != 0) {
            return static_cast<uint16_t>((pc::kScanCtrlF1 + fkey) << 8);
        }
        if ((mods & kModShift) != 0) {
            return static_cast<uint16_t>((pc::kScanShiftF1 + fkey) << 8);
        }
        return static_cast<uint16_t>((pc::kScanF1 + fkey) << 8);
    }
    bool ctrl = (mods & kModCtrl) != 0 && (mods & kModAlt) == 0;
    switch (key) {
    case Named::Up: return pc::kKeyWordUp;
    case Named::Down: return pc::kKeyWordDown;
    case Named::Right: return ctrl ? pc::kKeyWordCtrlRight : pc::kKeyWordRight;
    case Named::Left: return ctrl ? pc::kKeyWordCtrlLeft : pc::kKeyWordLeft;
    case Named::Home: return ctrl ? pc::kKeyWordCtrlHome : pc::kKeyWordHome;
    case Named::End: return ctrl ? pc::kKeyWordCtrlEnd : pc::kKeyWordEnd;
    case Named::Ins: return pc::kKeyWordIns;
    case Named::Del: return pc::kKeyWordDel;
    case Named::PgUp: return ctrl ? pc::kKeyWordCtrlPgUp : pc::kKeyWordPgUp;
    case Named::PgDn: return ctrl ? pc::kKeyWordCtrlPgDn : pc::kKeyWordPgDn;
    default: return 0;
    }
}

// The number keys of VT220 style "ESC [ n ~" sequences.
bool TildeKey(int n, Named& key, int& fkey)
{
    fkey = 0;
    switch (n) {
    case 1:
    case 7: key = Named::Home; return true;
    case 2: key = Named::Ins; return true;
    case 3: key = Named::Del; return true;
    case 4:
    case 8: key = Named::End; return true;
    case 5: key = Named::PgUp; return true;
    case 6: key = Named::PgDn; return true;
    default: break;
    }
    key = Named::F1;
    if (n >= 11 && n <= 15) {
        fkey = n - 11;
        return true;
    }
    if (n >= 17 && n <= 21) {
        fkey = n - 12;
        return true;
    }
    return false;  // F11, F12 and beyond: no code in the BIOS's basic set
}

// The final letter of CSI and SS3 sequences that name cursor and F-keys.
bool LetterKey(uint8_t c, Named& key, int& fkey)
{
    fkey = 0;
    switch (c) {
    case 'A': key = Named::Up; return true;
    case 'B': key = Named::Down; return true;
    case 'C': key = Named::Right; return true;
    case 'D': key = Named::Left; return true;
    case 'H': key = Named::Home; return true;
    case 'F': key = Named::End; return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        key  = Named::F1;
        fkey = c - 'P';
        return true;
    default: return false;
    }
}

// ESC [ ...: parameters, intermediates, one final byte. Bounded: a sequence
// that runs on past 32 bytes is dropped as noise.
DecodeResult DecodeCsi(const uint8_t* b, size_t n, bool paused)
{
    constexpr size_t kMaxCsi = 32;
    // The Linux console's F1 to F5: ESC [ [ A .. ESC [ [ E.
    if (n >= 3 && b[2] == '[') {
        if (n < 4) {
            return paused ? Skip(3) : NeedMore();
        }
        if (b[3] >= 'A' && b[3] <= 'E') {
            return Key(4, NamedCode(Named::F1, b[3] - 'A', 0));
        }
        return Skip(4);
    }
    int params[4]  = {0, 0, 0, 0};
    int paramCount = 0;
    size_t i       = 2;
    for (; i < n && i < kMaxCsi; ++i) {
        uint8_t c = b[i];
        if (c >= '0' && c <= '9') {
            if (paramCount < 4 && params[paramCount] < 10000) {
                params[paramCount] = params[paramCount] * 10 + (c - '0');
            }
        } else if (c == ';') {
            if (paramCount < 4) {
                ++paramCount;
            }
        } else if (c >= 0x20 && c <= 0x3F) {
            // Other parameter or intermediate bytes: nothing of ours uses them.
        } else if (c >= 0x40 && c <= 0x7E) {
            break;
        } else {
            return Skip(i);  // a control byte cut the sequence short
        }
    }
    if (i >= kMaxCsi) {
        // Too long to be a key: drop it through its final byte, as far as it has come.
        while (i < n && b[i] >= 0x20 && b[i] <= 0x3F) {
            ++i;
        }
        return Skip(i < n && b[i] >= 0x40 && b[i] <= 0x7E ? i + 1 : i);
    }
    if (i >= n) {
        return paused ? Skip(n) : NeedMore();
    }
    uint8_t final = b[i];
    size_t used   = i + 1;
    if (b[2] >= 0x3C && b[2] <= 0x3F) {
        return Skip(used);  // a private marker: a terminal's report, never a key
    }
    int mods  = params[1] > 0 ? (params[1] - 1) & 7 : 0;
    Named key = Named::None;
    int fkey  = 0;
    switch (final) {
    case '~':
    case '^':  // rxvt: Ctrl
    case '$':  // rxvt: Shift
    case '@':  // rxvt: Ctrl-Shift
        if (!TildeKey(params[0], key, fkey)) {
            return Skip(used);
        }
        if (final == '^' || final == '@') {
            mods |= kModCtrl;
        }
        if (final == '$' || final == '@') {
            mods |= kModShift;
        }
        return Key(used, NamedCode(key, fkey, mods));
    case 'Z': return Key(used, pc::kKeyWordShiftTab);
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt: Shift with an arrow, no parameters
        if (i != 2) {
            return Skip(used);
        }
        LetterKey(static_cast<uint8_t>(final - 'a' + 'A'), key, fkey);
        return Key(used, NamedCode(key, fkey, kModShift));
    default:
        if (LetterKey(final, key, fkey)) {
            return Key(used, NamedCode(key, fkey, mods));
        }
        return Skip(used);
    }
}

// ESC O x: the application cursor keys, F1 to F4 and the keypad.
DecodeResult DecodeSs3(const uint8_t* b, size_t n, bool paused)
{
    size_t i = 2;
    int mods = 0;
    while (i < n && i < 6 && b[i] >= '0' && b[i] <= '9') {
        mods = (b[i] - '0' - 1) & 7;  // an old xterm form: ESC O 5 P
        ++i;
    }
    if (i >= n) {
        if (!paused) {
            return NeedMore();
        }
        return n == 2 ? Key(2, 0x1800) : Skip(n);  // ESC O alone is Alt-O
    }
    uint8_t c   = b[i];
    size_t used = i + 1;
    Named key   = Named::None;
    int fkey    = 0;
    if (LetterKey(c, key, fkey)) {
        return Key(used, NamedCode(key, fkey, mods));
    }
    switch (c) {
    case 'M': return Key(used, pc::kKeyWordEnter);
    case 'a': return Key(used, pc::kKeyWordUp);  // rxvt: Ctrl with an arrow
    case 'b': return Key(used, pc::kKeyWordDown);
    case 'c': return Key(used, pc::kKeyWordCtrlRight);
    case 'd': return Key(used, pc::kKeyWordCtrlLeft);
    case 'j': return Key(used, 0x372A);  // keypad *
    case 'k': return Key(used, 0x4E2B);  // keypad +
    case 'm': return Key(used, 0x4A2D);  // keypad -
    case 'n': return Key(used, 0x532E);  // keypad .
    case 'o': return Key(used, 0x352F);  // keypad /
    default: break;
    }
    if (c >= 'p' && c <= 'y') {
        // Keypad digits with Num Lock: the keypad's own scan codes.
        constexpr uint8_t kPadScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                          0x4C, 0x4D, 0x47, 0x48, 0x49};
        int digit                      = c - 'p';
        return Key(used, static_cast<uint16_t>(kPadScan[digit] << 8 | ('0' + digit)));
    }
    return Skip(used);
}

// The Alt form of a key decoded from a sequence: F1-F10 in any form become
// Alt-F1..Alt-F10; the rest have no Alt code in the BIOS and are dropped.
DecodeResult WithAlt(DecodeResult r)
{
    if (r.status != DecodeStatus::DecodeKey) {
        return r;
    }
    int scan = r.code >> 8;
    int fkey = -1;
    if (scan >= 0x3B && scan <= 0x44) {
        fkey = scan - 0x3B;
    } else if (scan >= 0x54 && scan <= 0x71) {
        fkey = (scan - 0x54) % 10;  // Shift-, Ctrl- and Alt-F1..F10
    }
    if (fkey < 0) {
        return Skip(r.used);
    }
    return Key(r.used, NamedCode(Named::F1, fkey, kModAlt));
}

DecodeResult DecodeSequence(const uint8_t* b, size_t n, bool paused, const KeyTable* extra);

// ESC then one more byte: Alt with a letter or digit, or the start of a sequence.
DecodeResult DecodeEscape(const uint8_t* b, size_t n, bool paused, const KeyTable* extra)
{
    if (n < 2) {
        return paused ? Key(1, pc::kKeyWordEsc) : NeedMore();
    }
    uint8_t c = b[1];
    if (c == pc::kCharEsc) {
        // rxvt's Alt with a key that sends a sequence: ESC before it. Esc
        // pressed twice is two Escs.
        if (n < 3) {
            return paused ? Key(1, pc::kKeyWordEsc) : NeedMore();
        }
        DecodeResult inner = DecodeSequence(b + 1, n - 1, paused, extra);
        if (inner.status == DecodeStatus::DecodeNeedMore) {
            return inner;
        }
        if (b[2] != '[' && b[2] != 'O' && inner.used <= 2) {
            return Key(1, pc::kKeyWordEsc);  // then Esc or an Alt letter: no sequence follows
        }
        inner.used += 1;
        return WithAlt(inner);
    }
    if (c == '[') {
        return n == 2 && paused ? Skip(2) : DecodeCsi(b, n, paused);
    }
    if (c == 'O') {
        return DecodeSs3(b, n, paused);
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return Key(2, static_cast<uint16_t>(pc::kUsScanOfAscii[c] << 8));  // Alt-C is 2E00h
    }
    if (c >= '1' && c <= '9') {
        return Key(2, static_cast<uint16_t>((0x78 + c - '1') << 8));
    }
    switch (c) {
    case '0': return Key(2, 0x8100);
    case '-': return Key(2, 0x8200);
    case '=': return Key(2, 0x8300);
    default: break;
    }
    // Esc typed just before another key (both in one read): the Esc alone.
    return Key(1, pc::kKeyWordEsc);
}

DecodeResult DecodeUtf8(const uint8_t* b, size_t n, bool paused)
{
    uint8_t lead  = b[0];
    size_t length = 0;
    char32_t u    = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        u      = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        u      = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        u      = lead & 0x07;
    } else {
        return Skip(1);
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= n) {
            return paused ? Skip(n) : NeedMore();
        }
        if ((b[i] & 0xC0) != 0x80) {
            return Skip(i);
        }
        u = (u << 6) | (b[i] & 0x3F);
    }
    uint8_t c = 0;
    if (!UnicodeToCp437(u, c)) {
        return Skip(length);
    }
    return Key(length, c);  // no key of the US keyboard: scan code 0, as Alt+keypad gives
}

}  // namespace

void KeyTableAdd(KeyTable& table, const char* sequence, uint16_t code)
{
    if (sequence == nullptr || table.count >= KeyTable::kCapacity) {
        return;
    }
    size_t length = std::strlen(sequence);
    if (length < 2 || length > 15 || static_cast<uint8_t>(sequence[0]) != pc::kCharEsc) {
        return;
    }
    KeyString& k = table.entries[table.count++];
    std::memcpy(k.bytes.data(), sequence, length);
    k.length = static_cast<uint8_t>(length);
    k.code   = code;
}

namespace {

// A sequence beginning with ESC: the terminfo entry's first, then the
// built-in ones.
DecodeResult DecodeSequence(const uint8_t* bytes, size_t count, bool paused, const KeyTable* extra)
{
    if (extra != nullptr) {
        bool partial = false;
        for (size_t i = 0; i < extra->count; ++i) {
            const KeyString& k = extra->entries[i];
            size_t common      = count < k.length ? count : k.length;
            if (std::memcmp(bytes, k.bytes.data(), common) != 0) {
                continue;
            }
            if (count >= k.length) {
                return Key(k.length, k.code);
            }
            partial = true;
        }
        if (partial && !paused) {
            return NeedMore();
        }
    }
    return DecodeEscape(bytes, count, paused, extra);
}

}  // namespace

DecodeResult KeyDecode(const uint8_t* bytes, size_t count, bool paused, const KeyTable* extra)
{
    if (count == 0) {
        return NeedMore();
    }
    uint8_t c = bytes[0];
    if (c == pc::kCharEsc) {
        return DecodeSequence(bytes, count, paused, extra);
    }
    if (c < 0x80) {
        return Key(1, static_cast<uint16_t>(pc::kUsScanOfAscii[c] << 8 | (c == 0x7F ? 0x08 : c)));
    }
    return DecodeUtf8(bytes, count, paused);
}

}  // namespace host::terminal
