/*
 * Checks how browser key events, given as a code for the key's place and a key for its meaning,
 * turn into PC keyboard BIOS codes. One test plays short runs of presses through a translator and
 * compares the codes and the full-screen request; the other checks the table from code names to
 * USB usages.
 */
#include "host/web/dom_keys.h"

#include <gtest/gtest.h>
#include <vector>

namespace host::web {
namespace {

struct Press {
    const char* code;
    const char* key;
    unsigned modifiers;
};

// One run of presses with all the codes it should produce, in order; an empty list means the
// presses must yield nothing.
struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<uint16_t> codes;
    bool fullScreen;
};

TEST(DomKeysTest, KeyEventsGiveTheKeyboardBiosCodes)
{
    // A code holds the scan code in the high byte and the character in the low one: 1E61h is scan
    // code 1Eh with "a", 61h. Plain typing takes the scan code from the key's place, so "a" on
    // KeyQ gives 1061h. Alt with a letter takes it from the printed letter instead: "d" on KeyE
    // gives 2000h, D's scan code and no character. Outside ASCII the low byte is the code page 437
    // character, 82h for the e with acute accent.
    const Case cases[] = {
        {                    "a letter types itself",                          {{"KeyA", "a", 0}},         {0x1E61}, false},
        {                  "Shift gives the capital",                  {{"KeyA", "A", kModShift}},         {0x1E41}, false},
        {"the layout's character on the key's place",                          {{"KeyQ", "a", 0}},         {0x1061}, false},
        {              "Alt-D by the printed letter",                    {{"KeyE", "d", kModAlt}},         {0x2000}, false},
        {            "Alt-F opens the questionnaire",                    {{"KeyF", "f", kModAlt}},         {0x2100}, false},
        {                                   "Ctrl-C",                   {{"KeyC", "c", kModCtrl}},         {0x2E03}, false},
        {                                       "F1",                           {{"F1", "F1", 0}},         {0x3B00}, false},
        {                                      "F10",                         {{"F10", "F10", 0}},         {0x4400}, false},
        {                                 "Shift-F5",                   {{"F5", "F5", kModShift}},         {0x5800}, false},
        {                                      "Esc",                   {{"Escape", "Escape", 0}},         {0x011B}, false},
        {                                    "Enter",                     {{"Enter", "Enter", 0}},         {0x1C0D}, false},
        {                                     "Down",             {{"ArrowDown", "ArrowDown", 0}},         {0x5000}, false},
        {                                     "PgDn",               {{"PageDown", "PageDown", 0}},         {0x5100}, false},
        {                 "the keypad with Num Lock",             {{"Numpad7", "7", kModNumLock}},         {0x4737}, false},
        {                    "the keypad without it",                    {{"Numpad7", "Home", 0}},         {0x4700}, false},
        {                "a character outside ASCII",              {{"Semicolon", "\xc3\xa9", 0}},         {0x2782}, false},
        {           "a modifier alone makes nothing",         {{"ShiftLeft", "Shift", kModShift}},               {}, false},
        {                 "a dead key makes nothing",                {{"BracketLeft", "Dead", 0}},               {}, false},
        {        "F11 is no PC key for function 00h",                         {{"F11", "F11", 0}},               {}, false},
        {           "Alt-Enter is the full screen's",               {{"Enter", "Enter", kModAlt}},               {},  true},
 // After a press that made its code, the next letter still types:
  // the key's own character is not taken for the last one's text.
        {                            "Ctrl-C then a", {{"KeyC", "c", kModCtrl}, {"KeyA", "a", 0}}, {0x2E03, 0x1E61}, false},
        {                             "Enter then a",   {{"Enter", "Enter", 0}, {"KeyA", "a", 0}}, {0x1C0D, 0x1E61}, false},
        {                       "a held key repeats",        {{"KeyX", "x", 0}, {"KeyX", "x", 0}}, {0x2D78, 0x2D78}, false},
        {                           "an unknown key",           {{"LaunchMail", "LaunchMail", 0}},               {}, false},
    };
    // Each case gets a new translator, so no state leaks between cases, while the presses inside
    // one case share it. The cases with two presses depend on that.
    for (const Case& c : cases) {
        DomKeyTranslator translator;
        std::vector<uint16_t> got;
        bool fullScreen = false;
        for (const Press& p : c.presses) {
            bool toggled   = false;
            KeyCodes codes = translator.KeyDown(p.code, p.key, p.modifiers, toggled);
            // KeyDown reports the toggle for a single press, so the results are gathered; a later
            // press cannot hide an earlier request.
            fullScreen |= toggled;
            // The first `count` entries are the valid ones; a press without a code adds none.
            got.insert(got.end(), codes.codes.begin(), codes.codes.begin() + codes.count);
        }
        EXPECT_EQ(got, c.codes) << c.name;
        EXPECT_EQ(fullScreen, c.fullScreen) << c.name;
    }
}

// The usage follows the physical place, so the two Enter-like or digit keys of the main block and
// keypad have different numbers. A name that is not in the table gives 0, which the last case
// checks.
TEST(DomKeysTest, EveryCodeNameHasTheUsageOfItsPlace)
{
    // Spot checks against the USB HID usage table the names stand for.
    const struct {
        const char* code;
        unsigned usage;
    } cases[] = {
        {         "KeyA", 0x04},
        {       "Digit1", 0x1E},
        {        "Enter", 0x28},
        {           "F1", 0x3A},
        {          "F10", 0x43},
        {      "ArrowUp", 0x52},
        {      "Numpad0", 0x62},
        {"IntlBackslash", 0x64},
        {    "ShiftLeft", 0xE1},
        {      "Nothing",    0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<unsigned>(DomKeyUsage(c.code)), c.usage) << c.code;
    }
}

}  // namespace
}  // namespace host::web
