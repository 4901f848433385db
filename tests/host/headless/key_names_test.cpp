/*
 * Checks the two lookups that turn script text into BIOS key codes: one takes a key's name, the
 * other a single character. A code holds the scan code in its high byte and the character in its
 * low byte, so Esc is 011Bh and Up, which has no character, is 4800h.
 */
#include "host/headless/key_names.h"

#include <gtest/gtest.h>

namespace {

using host::headless::CharToKeyCode;
using host::headless::KeyNameToCode;

TEST(KeyNamesTest, NamedKeysGiveTheCodesOfAPcKeyboard)
{
    struct Case {
        const char* name;
        uint16_t code;
    };
    // The last rows show that the case of a name does not matter.
    const Case cases[] = {
        {      "Esc", 0x011B},
        {    "Enter", 0x1C0D},
        {    "Space", 0x3920},
        {"Backspace", 0x0E08},
        {      "Tab", 0x0F09},
        {       "Up", 0x4800},
        {     "Down", 0x5000},
        {     "Left", 0x4B00},
        {    "Right", 0x4D00},
        {     "PgUp", 0x4900},
        {     "PgDn", 0x5100},
        {     "Home", 0x4700},
        {      "End", 0x4F00},
        {      "Ins", 0x5200},
        {      "Del", 0x5300},
        {       "F1", 0x3B00},
        {       "F2", 0x3C00},
        {      "F10", 0x4400},
        {    "Alt-A", 0x1E00},
        {    "Alt-C", 0x2E00},
        {    "Alt-Z", 0x2C00},
        {    "alt-q", 0x1000},
        {      "ESC", 0x011B},
        {     "pgdn", 0x5100},
    };
    for (const Case& c : cases) {
        uint16_t code = 0;
        EXPECT_TRUE(KeyNameToCode(c.name, code)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST(KeyNamesTest, OtherNamesAreNotKeys)
{
    // Alt goes with exactly one letter, the function keys run from F1 to F10, and a lone character
    // is not a name.
    const char* names[] = {"", "F11", "F0", "Alt-1", "Alt-", "Alt-AB", "Escape", "a"};
    for (const char* n : names) {
        uint16_t code = 0;
        EXPECT_FALSE(KeyNameToCode(n, code)) << n;
    }
}

TEST(KeyNamesTest, CharactersComeWithTheirKeysScanCode)
{
    struct Case {
        uint8_t c;
        uint16_t code;
    };
    // Shifted characters share the scan code of their key: 1 and ! both have 02h. Characters that
    // no key here types, such as 82h, get scan code 0.
    const Case cases[] = {
        { 'a', 0x1E61},
        { 'A', 0x1E41},
        { 'z', 0x2C7A},
        { '1', 0x0231},
        { '!', 0x0221},
        { '0', 0x0B30},
        { '|', 0x2B7C},
        { '#', 0x0423},
        { ' ', 0x3920},
        { '~', 0x297E},
        { '?', 0x353F},
        { '"', 0x2822},
        {0x0D, 0x1C0D},
        {0x82, 0x0082},
        {0x01, 0x0001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharToKeyCode(c.c), c.code) << "character " << int(c.c);
    }
}

}  // namespace
