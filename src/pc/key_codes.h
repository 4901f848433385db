#pragma once

#include <array>
#include <cstdint>

// The two forms a key has on the PC.
//
// Its BIOS key word, as the keyboard BIOS keeps it in its ring and INT 16h
// function 00h returns it: the scan code in the high byte, the character in
// the low byte, 0 for a key without one (the arrows, the F keys, Alt with a
// letter). The hosts make these words (Host::TakeKey).
//
// Its character, as a key read returns it: Esc reads as 1Bh. A key without a
// character reads as 0, and its scan code comes with the next read.
//
// Constants only, so that the hosts may include this header too: it is the
// one PC header they see (docs/layers.md).
namespace pc {

constexpr uint16_t KeyWord(uint8_t scan, uint8_t character)
{
    return static_cast<uint16_t>(scan << 8 | character);
}
constexpr uint8_t KeyWordScan(uint16_t word)
{
    return static_cast<uint8_t>(word >> 8);
}
constexpr uint8_t KeyWordCharacter(uint16_t word)
{
    return static_cast<uint8_t>(word);
}

// Characters of keys.
constexpr uint8_t kCharBackspace = 0x08;
constexpr uint8_t kCharTab       = 0x09;
constexpr uint8_t kCharEnter     = 0x0D;
constexpr uint8_t kCharEsc       = 0x1B;
constexpr uint8_t kCharSpace     = 0x20;

// Scan codes of the function keys: F1 to F10 follow each base in turn.
constexpr uint8_t kScanF1      = 0x3B;
constexpr uint8_t kScanShiftF1 = 0x54;
constexpr uint8_t kScanCtrlF1  = 0x5E;
constexpr uint8_t kScanAltF1   = 0x68;

// BIOS key words.
constexpr uint16_t kKeyWordEsc       = KeyWord(0x01, kCharEsc);
constexpr uint16_t kKeyWordBackspace = KeyWord(0x0E, kCharBackspace);
constexpr uint16_t kKeyWordTab       = KeyWord(0x0F, kCharTab);
constexpr uint16_t kKeyWordShiftTab  = KeyWord(0x0F, 0);
constexpr uint16_t kKeyWordEnter     = KeyWord(0x1C, kCharEnter);
constexpr uint16_t kKeyWordSpace     = KeyWord(0x39, kCharSpace);
constexpr uint16_t kKeyWordHome      = KeyWord(0x47, 0);
constexpr uint16_t kKeyWordUp        = KeyWord(0x48, 0);
constexpr uint16_t kKeyWordPgUp      = KeyWord(0x49, 0);
constexpr uint16_t kKeyWordLeft      = KeyWord(0x4B, 0);
constexpr uint16_t kKeyWordRight     = KeyWord(0x4D, 0);
constexpr uint16_t kKeyWordEnd       = KeyWord(0x4F, 0);
constexpr uint16_t kKeyWordDown      = KeyWord(0x50, 0);
constexpr uint16_t kKeyWordPgDn      = KeyWord(0x51, 0);
constexpr uint16_t kKeyWordIns       = KeyWord(0x52, 0);
constexpr uint16_t kKeyWordDel       = KeyWord(0x53, 0);
constexpr uint16_t kKeyWordCtrlLeft  = KeyWord(0x73, 0);
constexpr uint16_t kKeyWordCtrlRight = KeyWord(0x74, 0);
constexpr uint16_t kKeyWordCtrlEnd   = KeyWord(0x75, 0);
constexpr uint16_t kKeyWordCtrlPgDn  = KeyWord(0x76, 0);
constexpr uint16_t kKeyWordCtrlHome  = KeyWord(0x77, 0);
constexpr uint16_t kKeyWordCtrlPgUp  = KeyWord(0x84, 0);
constexpr uint16_t kKeyWordF1        = KeyWord(kScanF1, 0);
constexpr uint16_t kKeyWordF2        = KeyWord(kScanF1 + 1, 0);
constexpr uint16_t kKeyWordF3        = KeyWord(kScanF1 + 2, 0);
constexpr uint16_t kKeyWordF4        = KeyWord(kScanF1 + 3, 0);
constexpr uint16_t kKeyWordF5        = KeyWord(kScanF1 + 4, 0);
constexpr uint16_t kKeyWordF6        = KeyWord(kScanF1 + 5, 0);
constexpr uint16_t kKeyWordF7        = KeyWord(kScanF1 + 6, 0);
constexpr uint16_t kKeyWordF8        = KeyWord(kScanF1 + 7, 0);
constexpr uint16_t kKeyWordF9        = KeyWord(kScanF1 + 8, 0);
constexpr uint16_t kKeyWordF10       = KeyWord(kScanF1 + 9, 0);

// Scan codes of the US keyboard for each ASCII character, as the BIOS pairs
// them (a shifted character shares its key's scan code). Controls: Ctrl with
// the letter's key; 08h Backspace, 09h Tab, 0Dh Enter, 0Ah Ctrl-Enter, 1Bh
// Esc, 7Fh Backspace (what most terminals send for that key).
constexpr std::array<uint8_t, 128> kUsScanOfAscii = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // 00h Ctrl-@, Ctrl-A .. Ctrl-G
    0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,  // 08h BS, Tab, LF, ^K, ^L, CR, ^N, ^O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // 10h Ctrl-P .. Ctrl-W
    0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,  // 18h Ctrl-X, Y, Z, Esc, ^\, ^], ^^, ^_
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  // 20h space ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 28h ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 30h 0 .. 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 38h 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // 40h @ A .. G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 48h H .. O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // 50h P .. W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 58h X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // 60h ` a .. g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 68h h .. o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // 70h p .. w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,  // 78h x y z { | } ~ DEL
};
static_assert(kUsScanOfAscii.size() == 128);
static_assert(KeyWordScan(kKeyWordEsc) == kUsScanOfAscii[kCharEsc]);
static_assert(KeyWordScan(kKeyWordEnter) == kUsScanOfAscii[kCharEnter]);

// Alt with a letter: the letter's scan code and no character.
constexpr uint16_t KeyWordAltLetter(char upper)
{
    return KeyWord(kUsScanOfAscii[static_cast<uint8_t>(upper)], 0);
}

}  // namespace pc
