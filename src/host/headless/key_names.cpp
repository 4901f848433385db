#include "host/headless/key_names.h"

#include <array>
#include <cctype>

namespace host::headless {
namespace {

struct NamedKey {
    std::string_view name;
    uint16_t code;
};

constexpr std::array<NamedKey, 25> kNamedKeys = {
    {
     {"Esc", 0x011B}, {"Enter", 0x1C0D}, {"Space", 0x3920}, {"Backspace", 0x0E08},
     {"Tab", 0x0F09}, {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00},
     {"Right", 0x4D00}, {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"Home", 0x4700},
     {"End", 0x4F00}, {"Ins", 0x5200}, {"Del", 0x5300}, {"F1", 0x3B00},
     {"F2", 0x3C00}, {"F3", 0x3D00}, {"F4", 0x3E00}, {"F5", 0x3F00},
     {"F6", 0x4000}, {"F7", 0x4100}, {"F8", 0x4200}, {"F9", 0x4300},
     {"F10", 0x4400},
     }
};

// Scan codes of the letter keys A-Z.
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Scan codes of the printable ASCII characters 20h-7Eh on a US keyboard;
// a letter has the same key in both cases.
constexpr std::array<uint8_t, 95> kAsciiScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool KeyNameToCode(std::string_view name, uint16_t& code)
{
    for (const NamedKey& k : kNamedKeys) {
        if (EqualNoCase(name, k.name)) {
            code = k.code;
            return true;
        }
    }
    // Alt with a letter gives the letter's scan code and no character.
    if (name.size() == 5 && EqualNoCase(name.substr(0, 4), "Alt-") &&
        std::isalpha(static_cast<unsigned char>(name[4]))) {
        int letter = std::toupper(static_cast<unsigned char>(name[4])) - 'A';
        code       = static_cast<uint16_t>(kLetterScan[letter] << 8);
        return true;
    }
    return false;
}

uint16_t CharToKeyCode(uint8_t c)
{
    switch (c) {
    case 0x08: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    default: break;
    }
    if (c >= 0x20 && c <= 0x7E) {
        return static_cast<uint16_t>(kAsciiScan[c - 0x20] << 8 | c);
    }
    return c;
}

}  // namespace host::headless
