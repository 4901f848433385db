/*
 * Compares the table from ASCII to US scan codes, and the key words with the functions that split
 * them, with values written out here.
 */
#include "pc/key_codes.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

// The US scan codes follow the rows of the keyboard, left to right; every
// host pairs typed characters with them, so a slip in the table would give
// a key the wrong scan code in all of them at once.
TEST(KeyCodesTest, UsScanCodesFollowTheKeyboardRows)
{
    struct Row {
        std::string_view keys;
        uint8_t first;
    };
    // Scan codes rise by one along a row, so its first code gives the rest: "e" is at position 2
    // of the row from 0x10 and must have 0x12.
    const Row rows[] = {
        {"1234567890-=", 0x02},
        {"qwertyuiop[]", 0x10},
        {"asdfghjkl;'`", 0x1E},
        {"\\zxcvbnm,./", 0x2B},
    };
    for (const Row& row : rows) {
        for (size_t i = 0; i < row.keys.size(); ++i) {
            auto c = static_cast<uint8_t>(row.keys[i]);
            EXPECT_EQ(pc::kUsScanOfAscii[c], row.first + i) << row.keys << " at " << row.keys[i];
        }
    }
    const std::string_view shifted = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
    const std::string_view plain   = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
    // The two strings pair by position, "!" with "1" up to "?" with "/". The loop indexes both by
    // the length of one, so unequal lengths must stop the test here.
    ASSERT_EQ(shifted.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(pc::kUsScanOfAscii[static_cast<uint8_t>(shifted[i])],
                  pc::kUsScanOfAscii[static_cast<uint8_t>(plain[i])])
            << shifted[i] << " shares the key of " << plain[i];
    }
    EXPECT_EQ(pc::kUsScanOfAscii[' '], 0x39);
}

TEST(KeyCodesTest, KeyWordsAsTheKeyboardBiosGivesThem)
{
    struct Case {
        const char* name;
        uint16_t word;
        uint16_t bios;
    };
    // A key word has the scan code in its high byte and the character in its low byte: Enter is
    // scan 1Ch with character 0Dh. Keys without a character, such as Up, have 0 there.
    const Case cases[] = {
        {      "Esc",           pc::kKeyWordEsc, 0x011B},
        {    "Enter",         pc::kKeyWordEnter, 0x1C0D},
        {"Backspace",     pc::kKeyWordBackspace, 0x0E08},
        {"Shift-Tab",      pc::kKeyWordShiftTab, 0x0F00},
        {       "Up",            pc::kKeyWordUp, 0x4800},
        {     "PgDn",          pc::kKeyWordPgDn, 0x5100},
        {"Ctrl-PgUp",      pc::kKeyWordCtrlPgUp, 0x8400},
        {       "F1",            pc::kKeyWordF1, 0x3B00},
        {      "F10",           pc::kKeyWordF10, 0x4400},
        {    "Alt-M", pc::KeyWordAltLetter('M'), 0x3200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.word, c.bios) << c.name;
    }
    EXPECT_EQ(pc::KeyWordCharacter(pc::kKeyWordEsc), pc::kCharEsc);
    EXPECT_EQ(pc::KeyWordScan(pc::kKeyWordF2), 0x3C);
}

}  // namespace
