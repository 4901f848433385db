/*
 * Translates key names and single characters into the 16-bit key words of the PC keyboard. Names
 * are looked up in a table without regard to case, and Alt with a letter is worked out from the
 * letter. Characters go through a few fixed cases and then the US scan code table.
 */
#include "host/headless/key_names.h"

#include "pc/key_codes.h"

#include <array>
#include <cctype>

namespace host::headless {
namespace {

struct NamedKey {
    std::string_view name;
    uint16_t code;
};

// The size must match the entries: a spare element would have an empty name, and an empty name
// would then be found as code 0.
constexpr std::array<NamedKey, 25> kNamedKeys = {
    {
     {"Esc", pc::kKeyWordEsc}, {"Enter", pc::kKeyWordEnter},
     {"Space", pc::kKeyWordSpace}, {"Backspace", pc::kKeyWordBackspace},
     {"Tab", pc::kKeyWordTab}, {"Up", pc::kKeyWordUp},
     {"Down", pc::kKeyWordDown}, {"Left", pc::kKeyWordLeft},
     {"Right", pc::kKeyWordRight}, {"PgUp", pc::kKeyWordPgUp},
     {"PgDn", pc::kKeyWordPgDn}, {"Home", pc::kKeyWordHome},
     {"End", pc::kKeyWordEnd}, {"Ins", pc::kKeyWordIns},
     {"Del", pc::kKeyWordDel}, {"F1", pc::kKeyWordF1},
     {"F2", pc::kKeyWordF2}, {"F3", pc::kKeyWordF3},
     {"F4", pc::kKeyWordF4}, {"F5", pc::kKeyWordF5},
     {"F6", pc::kKeyWordF6}, {"F7", pc::kKeyWordF7},
     {"F8", pc::kKeyWordF8}, {"F9", pc::kKeyWordF9},
     {"F10", pc::kKeyWordF10},
     }
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 7Fh can have, hence
        // the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// An unknown name returns false and leaves code as it was.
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
        // The letter is raised to upper case first, so alt-x and Alt-X give the same code.
        code = pc::KeyWordAltLetter(
            static_cast<char>(std::toupper(static_cast<unsigned char>(name[4]))));
        return true;
    }
    return false;
}

uint16_t CharToKeyCode(uint8_t c)
{
    // These control characters have keys of their own, so they take the same words as the named
    // keys.
    switch (c) {
    case pc::kCharBackspace: return pc::kKeyWordBackspace;
    case pc::kCharTab: return pc::kKeyWordTab;
    case pc::kCharEnter: return pc::kKeyWordEnter;
    case pc::kCharEsc: return pc::kKeyWordEsc;
    default: break;
    }
    // The range check also guards the table index; space to tilde are combined with their scan
    // code.
    if (c >= 0x20 && c <= 0x7E) {
        return pc::KeyWord(pc::kUsScanOfAscii[c], c);
    }
    // Other characters keep a zero high byte, as no scan code is known for them here: E1h gives
    // 00E1h.
    return c;
}

}  // namespace host::headless
