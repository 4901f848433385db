/*
 * Checks how SDL key presses, text input and wheel steps become 16-bit keyboard codes, with a scan
 * code in the high byte and a character in the low byte. The tests are tables of named rows run
 * through one loop, and the row's name is printed with a failure. Key, character, UTF-8 and wheel
 * mapping are checked as plain function calls that depend on their arguments. The sequence test
 * instead feeds presses and text in order to one KeyTranslator, because a text event brings no
 * scan code and has to be paired with the press before it.
 */
#include "host/window/key_map.h"

#include <gtest/gtest.h>
#include <vector>

namespace host::window {
namespace {

// No modifier bits at all, so Num Lock counts as off too: rows that need it on pass KMOD_NUM.
constexpr uint16_t kNone = 0;

// One key press and the action expected for it. The physical key and the keymap's meaning of it
// are separate fields because they can disagree, as in the AZERTY and QWERTZ rows.
struct DownCase {
    const char* name;
    SDL_Scancode scancode;
    // Letters with Alt or Ctrl go by this value, not by position: the Q position with SDLK_a and
    // Alt gives 0x1E00, the code of A, where the position would give scan code 0x10. Digits go the
    // other way: SDL_SCANCODE_1 with SDLK_AMPERSAND is still Alt-1, 0x7800.
    SDL_Keycode layoutKey;
    // SDL's KMOD bits, held keys and lock states together. Keypad 7 depends on both: 0x4700 with
    // none, 0x4737 with Num Lock or Shift alone, and 0x4700 again with the two together, since
    // Shift inverts the lock.
    uint16_t modifiers;
    KeyActionKind kind;
    // For a Code row, the finished pair: 0x1C0D is scan code 1Ch with carriage return 0Dh. For
    // AwaitText the low byte is zero, because the character comes later with the text event. The
    // other kinds expect 0.
    uint16_t code;
};

// Sorts presses by who supplies the character. Plain, shifted and AltGr character keys wait for
// SDL's text, while editing, function, keypad, Alt and Ctrl keys get their code at once. Presses
// without a code must say so through their kind, not through a zero code alone.
TEST(KeyMapTest, KeyPressesGiveTheKeyboardBiosCodes)
{
    using A                = KeyActionKind;
    // Modifiers can change either byte. F1 is 0x3B00 and Shift-F1 0x5400, a new scan code; Enter
    // is 0x1C0D and Ctrl-Enter 0x1C0A, a new character. Ctrl with a letter keeps the low five bits
    // of the letter: C is 43h, so Ctrl-C ends in 03h and gives 0x2E03.
    const DownCase cases[] = {
        {              "a waits for its text",            SDL_SCANCODE_A,            SDLK_a,                   kNone,A::AwaitText,0x1E00                                                                                                                                          },
        {                       "shift a too",            SDL_SCANCODE_A,            SDLK_a,             KMOD_LSHIFT,        A::AwaitText, 0x1E00},
        {                             "space",        SDL_SCANCODE_SPACE,        SDLK_SPACE,                   kNone,        A::AwaitText, 0x3900},
        {            "AltGr types characters",            SDL_SCANCODE_Q,            SDLK_q,               KMOD_MODE,        A::AwaitText, 0x1000},
        {                               "Esc",       SDL_SCANCODE_ESCAPE,       SDLK_ESCAPE,                   kNone,             A::Code, 0x011B},
        {                             "Enter",       SDL_SCANCODE_RETURN,       SDLK_RETURN,                   kNone,             A::Code, 0x1C0D},
        {                        "Ctrl-Enter",       SDL_SCANCODE_RETURN,       SDLK_RETURN,              KMOD_LCTRL,             A::Code, 0x1C0A},
        {                      "keypad Enter",     SDL_SCANCODE_KP_ENTER,     SDLK_KP_ENTER,                   kNone,             A::Code, 0x1C0D},
        {                         "Backspace",    SDL_SCANCODE_BACKSPACE,    SDLK_BACKSPACE,                   kNone,             A::Code, 0x0E08},
        {                    "Ctrl-Backspace",    SDL_SCANCODE_BACKSPACE,    SDLK_BACKSPACE,              KMOD_RCTRL,             A::Code, 0x0E7F},
        {                               "Tab",          SDL_SCANCODE_TAB,          SDLK_TAB,                   kNone,             A::Code, 0x0F09},
        {                         "Shift-Tab",          SDL_SCANCODE_TAB,          SDLK_TAB,             KMOD_LSHIFT,             A::Code, 0x0F00},
        {                                "F1",           SDL_SCANCODE_F1,           SDLK_F1,                   kNone,             A::Code, 0x3B00},
        {                               "F10",          SDL_SCANCODE_F10,          SDLK_F10,                   kNone,             A::Code, 0x4400},
        {                          "Shift-F1",           SDL_SCANCODE_F1,           SDLK_F1,             KMOD_RSHIFT,             A::Code, 0x5400},
        {                           "Ctrl-F5",           SDL_SCANCODE_F5,           SDLK_F5,              KMOD_LCTRL,             A::Code, 0x6200},
        {                           "Alt-F10",          SDL_SCANCODE_F10,          SDLK_F10,               KMOD_LALT,             A::Code, 0x7100},
        {              "F11 is extended only",          SDL_SCANCODE_F11,          SDLK_F11,                   kNone,           A::NoCode,      0},
        {                                "Up",           SDL_SCANCODE_UP,           SDLK_UP,                   kNone,             A::Code, 0x4800},
        {              "Shift-Up is still Up",           SDL_SCANCODE_UP,           SDLK_UP,             KMOD_LSHIFT,             A::Code, 0x4800},
        {          "Ctrl-Up is extended only",           SDL_SCANCODE_UP,           SDLK_UP,              KMOD_LCTRL,           A::NoCode,      0},
        {                              "PgDn",     SDL_SCANCODE_PAGEDOWN,     SDLK_PAGEDOWN,                   kNone,             A::Code, 0x5100},
        {                         "Ctrl-PgUp",       SDL_SCANCODE_PAGEUP,       SDLK_PAGEUP,              KMOD_LCTRL,             A::Code, 0x8400},
        {                         "Ctrl-Home",         SDL_SCANCODE_HOME,         SDLK_HOME,              KMOD_LCTRL,             A::Code, 0x7700},
        {                               "Del",       SDL_SCANCODE_DELETE,       SDLK_DELETE,                   kNone,             A::Code, 0x5300},
        {        "grey Home ignores Num Lock",         SDL_SCANCODE_HOME,         SDLK_HOME,                KMOD_NUM,             A::Code, 0x4700},
        {            "keypad 7, Num Lock off",         SDL_SCANCODE_KP_7,         SDLK_KP_7,                   kNone,             A::Code, 0x4700},
        {             "keypad 7, Num Lock on",         SDL_SCANCODE_KP_7,         SDLK_KP_7,                KMOD_NUM,             A::Code, 0x4737},
        {            "Shift inverts Num Lock",         SDL_SCANCODE_KP_7,         SDLK_KP_7,             KMOD_LSHIFT,             A::Code, 0x4737},
        {                          "and back",         SDL_SCANCODE_KP_7,         SDLK_KP_7,  KMOD_NUM | KMOD_LSHIFT,             A::Code, 0x4700},
        {         "keypad 5 without Num Lock",         SDL_SCANCODE_KP_5,         SDLK_KP_5,                   kNone,           A::NoCode,      0},
        {                      "keypad point",    SDL_SCANCODE_KP_PERIOD,    SDLK_KP_PERIOD,                KMOD_NUM,             A::Code, 0x532E},
        {                       "keypad plus",      SDL_SCANCODE_KP_PLUS,      SDLK_KP_PLUS,                   kNone,             A::Code, 0x4E2B},
        {                      "keypad minus",     SDL_SCANCODE_KP_MINUS,     SDLK_KP_MINUS,                KMOD_NUM,             A::Code, 0x4A2D},
        {                      "keypad times",  SDL_SCANCODE_KP_MULTIPLY,  SDLK_KP_MULTIPLY,                   kNone,             A::Code, 0x372A},
        {                     "keypad divide",    SDL_SCANCODE_KP_DIVIDE,    SDLK_KP_DIVIDE,                   kNone,             A::Code, 0x352F},
        {                             "Alt-C",            SDL_SCANCODE_C,            SDLK_c,               KMOD_LALT,             A::Code, 0x2E00},
        {                       "Alt-Shift-D",            SDL_SCANCODE_D,            SDLK_d, KMOD_LALT | KMOD_LSHIFT,             A::Code, 0x2000},
        {              "right Alt is Alt too",            SDL_SCANCODE_X,            SDLK_x,               KMOD_RALT,             A::Code, 0x2D00},
        { "Alt follows the keymap (AZERTY A)",            SDL_SCANCODE_Q,            SDLK_a,               KMOD_LALT,             A::Code, 0x1E00},
        {                             "Alt-1",            SDL_SCANCODE_1,            SDLK_1,               KMOD_LALT,             A::Code, 0x7800},
        {  "Alt-1 on AZERTY (the key says &)",            SDL_SCANCODE_1,    SDLK_AMPERSAND,               KMOD_LALT,             A::Code,
         0x7800                                                                                                                                  },
        {                             "Alt-=",       SDL_SCANCODE_EQUALS,       SDLK_EQUALS,               KMOD_LALT,             A::Code, 0x8300},
        {                         "Alt-Space",        SDL_SCANCODE_SPACE,        SDLK_SPACE,               KMOD_LALT,             A::Code, 0x3920},
        {                            "Ctrl-C",            SDL_SCANCODE_C,            SDLK_c,              KMOD_LCTRL,             A::Code, 0x2E03},
        {"Ctrl-Z follows the keymap (QWERTZ)",            SDL_SCANCODE_Y,            SDLK_z,              KMOD_LCTRL,             A::Code, 0x2C1A},
        {                     "Ctrl-2 is NUL",            SDL_SCANCODE_2,            SDLK_2,              KMOD_LCTRL,             A::Code, 0x0300},
        {                     "Ctrl-[ is Esc",  SDL_SCANCODE_LEFTBRACKET,  SDLK_LEFTBRACKET,              KMOD_LCTRL,             A::Code, 0x1A1B},
        {                   "Ctrl-1 has none",            SDL_SCANCODE_1,            SDLK_1,              KMOD_LCTRL,           A::NoCode,      0},
        {                  "Alt-Tab has none",          SDL_SCANCODE_TAB,          SDLK_TAB,               KMOD_LALT,           A::NoCode,      0},
        {          "Ctrl-Alt-Del is nobody's",       SDL_SCANCODE_DELETE,       SDLK_DELETE,  KMOD_LCTRL | KMOD_LALT,
         A::NoCode,      0                                                                                                                       },
        {                 "the desktop's key",            SDL_SCANCODE_A,            SDLK_a,               KMOD_LGUI,           A::NoCode,      0},
        {                         "Alt-Enter",       SDL_SCANCODE_RETURN,       SDLK_RETURN,               KMOD_LALT, A::ToggleFullScreen,      0},
        {                  "Alt-keypad Enter",     SDL_SCANCODE_KP_ENTER,     SDLK_KP_ENTER,               KMOD_RALT, A::ToggleFullScreen,
         0                                                                                                                                       },
        {                             "Shift",       SDL_SCANCODE_LSHIFT,       SDLK_LSHIFT,             KMOD_LSHIFT,         A::Modifier,      0},
        {                          "Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR,                   kNone,         A::Modifier,      0},
        {                    "an unknown key",     SDL_SCANCODE_VOLUMEUP,     SDLK_VOLUMEUP,                   kNone,           A::NoCode,      0},
    };
    for (const DownCase& c : cases) {
        KeyAction a = KeyMapKeyDown(c.scancode, c.layoutKey, c.modifiers);
        // The casts make a failure print both kinds as plain numbers.
        EXPECT_EQ(static_cast<int>(a.kind), static_cast<int>(c.kind)) << c.name;
        // Checked for rows without a code as well, so those actions must leave the code at 0 and
        // not at a leftover scan code.
        EXPECT_EQ(a.code, c.code) << c.name;
    }
}

// One character of text, the scan code of the key it came from, and the code the two should make.
struct CharCase {
    const char* name;
    char32_t character;
    // Zero means that no key is known. An ASCII character then takes its US keyboard position, so
    // '!' gets 02h and becomes 0x0221; a character with no such position keeps zero, so e acute
    // becomes 0x0082.
    uint8_t scan;
    bool ok;
    // The low byte is the character in code page 437, not its Unicode value: U+00E9 becomes 82h
    // and U+00A3 becomes 9Ch. In rows with ok false this is a filler that is not compared.
    uint16_t code;
};

// A known scan code is kept even where a US keyboard has another letter there: 'a' from scan code
// 10h gives 0x1061, not 0x1E61. Characters without a code page 437 form are refused, and so are
// control characters and U+263A, whose glyph sits at a control code; Tab and its like get their
// codes from the key press instead.
TEST(KeyMapTest, CharactersCarryTheirKeysScanCode)
{
    const CharCase cases[] = {
        {                  "a on its key",      U'a', 0x1E,  true, 0x1E61},
        {                             "A",      U'A', 0x1E,  true, 0x1E41},
        {  "a from the AZERTY Q position",      U'a', 0x10,  true, 0x1061},
        {       "no key: the US position",      U'!',    0,  true, 0x0221},
        {                 "no key: space",      U' ',    0,  true, 0x3920},
        {      "no key: backslash is 2Bh",     U'\\',    0,  true, 0x2B5C},
        {         "e acute, from its key", U'\u00e9', 0x03,  true, 0x0382},
        {  "e acute from an input method", U'\u00e9',    0,  true, 0x0082},
        {                    "pound sign", U'\u00a3', 0x04,  true, 0x049C},
        {         "no code page 437 form", U'\u20ac', 0x12, false,      0},
        {"a glyph that is a control code", U'\u263a',    0, false,      0},
        {           "a control character",     U'\t', 0x0F, false,      0},
        {                           "DEL",   U'\x7f',    0, false,      0},
    };
    for (const CharCase& c : cases) {
        // Set afresh for each row, so that a code left by the row before cannot make this one
        // pass.
        uint16_t code = 0;
        EXPECT_EQ(KeyMapCharacter(c.character, c.scan, code), c.ok) << c.name;
        // After a refusal the output is not looked at: the return value alone tells whether there
        // is a code.
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
}

struct Utf8Case {
    const char* name;
    // Made from a string literal, so its length ends at the first NUL byte; a row that needs a NUL
    // inside has to give the length itself.
    std::string_view text;
    std::vector<char32_t> expected;
};

// A malformed sequence gives one U+FFFD, however many bytes it spans: the two bytes of the
// overlong form and the three of the surrogate each give one. A lead byte followed by a byte that
// cannot continue it uses up the lead alone, so the '(' after C3h is still read as a character.
TEST(KeyMapTest, Utf8IsDecodedAndBadSequencesReplaced)
{
    // C3h A9h decodes as 3 * 64 + 29h = E9h. In a new row, mind the character after a hex escape:
    // a hex digit there would become part of the escape, while the x in "\x80x" and the '(' in
    // "\xc3(" end it.
    const Utf8Case cases[] = {
        {                          "ASCII",               "ab",    {U'a', U'b'}},
        {                      "two bytes",         "\xc3\xa9",     {U'\u00e9'}},
        {                    "three bytes",     "\xe2\x96\x88",     {U'\u2588'}},
        {                     "four bytes", "\xf0\x9f\x98\x80", {U'\U0001F600'}},
        {                      "cut short",             "\xc3",        {0xFFFD}},
        {             "stray continuation",            "\x80x",  {0xFFFD, U'x'}},
        {                       "overlong",         "\xc0\xaf",        {0xFFFD}},
        {                      "surrogate",     "\xed\xa0\x80",        {0xFFFD}},
        {"bad continuation keeps the next",            "\xc3(",  {0xFFFD, U'('}},
    };
    for (const Utf8Case& c : cases) {
        std::vector<char32_t> got;
        size_t at = 0;
        // The loop ends because a call moves `at` past at least one byte, on bad input too. A
        // decoder that stood still on an error would hang here while `got` grows.
        while (at < c.text.size()) {
            got.push_back(KeyMapNextCodePoint(c.text, at));
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// One SDL event for the translator: a key press, or text.
struct Step {
    // Chooses which fields count: with true the loop reads utf8 alone, with false it reads
    // scancode, sym and mod.
    bool text;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    const char* utf8;
};

// The modifiers are those in force with this press, so the press of Shift itself already carries
// KMOD_LSHIFT in the table below.
Step Down(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = KMOD_NONE)
{
    return {false, sc, sym, mod, ""};
}
// Text has no key of its own; whichever scan code ends up in its code must come from a press the
// translator remembers, or from the US position.
Step Text(const char* utf8)
{
    return {true, SDL_SCANCODE_UNKNOWN, 0, 0, utf8};
}

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    // The codes of the whole sequence joined together. A row checks their order and number, but
    // not which step produced them.
    std::vector<uint16_t> codes;
    int fullScreenToggles;
};

// A character key gives nothing until its text comes, while a key that gave its code at once makes
// the translator drop the text that follows. Without that, Alt-x would arrive twice, as 0x2D00 and
// again as a plain x.
TEST(KeyMapTest, KeyPressesAndTextArePairedOnce)
{
    // With a dead key the last press counts: the apostrophe and then E give e acute the scan code
    // 12h, so 0x1282. After F1 the text "x" is dropped but "y" is not, and having no key left to
    // pair with it takes its US position, 0x1579.
    const SequenceCase cases[] = {
        {                      "a then its text",{Down(SDL_SCANCODE_A, SDLK_a), Text("a")},{0x1E61},0                                                                                                              },
        {                  "shift comes between",
         {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
         Down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), Text("A")},
         {0x1E41},
         0                                                                                                      },
        {           "German z on the Y position", {Down(SDL_SCANCODE_Y, SDLK_z), Text("z")},         {0x157A}, 0},
        {      "Alt-x sends text too: once only",
         {Down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), Text("x")},
         {0x2D00},
         0                                                                                                      },
        {"keypad digit with its text: once only",
         {Down(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), Text("7")},
         {0x4737},
         0                                                                                                      },
        {             "Alt-Enter reaches nobody",
         {Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), Text("\r")},
         {},
         1                                                                                                      },
        {            "dead key, then the letter",
         {Down(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE), Down(SDL_SCANCODE_E, SDLK_e),
         Text("\xc3\xa9")},
         {0x1282},
         0                                                                                                      },
        {      "input method text without a key",                       {Text("\xc3\xa9!")}, {0x0082, 0x0221}, 0},
        {             "text swallowed only once",
         {Down(SDL_SCANCODE_F1, SDLK_F1), Text("x"), Text("y")},
         {0x3B00, 0x1579},
         0                                                                                                      },
        {            "repeat of a character key",
         {Down(SDL_SCANCODE_B, SDLK_b), Text("b"), Down(SDL_SCANCODE_B, SDLK_b), Text("b")},
         {0x3062, 0x3062},
         0                                                                                                      },
    };
    for (const SequenceCase& c : cases) {
        // The translator remembers the last press between steps, so the steps of a row share one
        // and a new row starts with another. Otherwise a pending drop could eat the next row's
        // text.
        KeyTranslator t;
        std::vector<uint16_t> got;
        int toggles = 0;
        for (const Step& s : c.steps) {
            KeyCodes codes;
            if (s.text) {
                codes = t.Text(s.utf8);
            } else {
                SDL_Keysym key{};
                key.scancode    = s.scancode;
                key.sym         = s.sym;
                key.mod         = s.mod;
                // Reset before each press, so that one Alt-Enter is not counted again at a later
                // key.
                bool fullScreen = false;
                codes           = t.KeyDown(key, fullScreen);
                toggles += fullScreen ? 1 : 0;
            }
            // The first `count` entries are the result; whatever lies after them in the array is
            // not part of it.
            got.insert(got.end(), codes.codes.begin(), codes.codes.begin() + codes.count);
        }
        EXPECT_EQ(got, c.codes) << c.name;
        EXPECT_EQ(toggles, c.fullScreenToggles) << c.name;
    }
}

// Wheel steps become arrow key presses: the sign picks Up (0x4800) or Down (0x5000) and the size
// says how many, so -2 gives 0x5000 twice and 0 gives nothing.
TEST(KeyMapTest, WheelStepsAreUpAndDown)
{
    struct Case {
        int steps;
        std::vector<uint16_t> codes;
    };
    const Case cases[] = {
        { 1,                 {0x4800}},
        {-1,                 {0x5000}},
        { 3, {0x4800, 0x4800, 0x4800}},
        {-2,         {0x5000, 0x5000}},
        { 0,                       {}},
    };
    for (const Case& c : cases) {
        KeyCodes codes = KeyMapWheel(c.steps);
        std::vector<uint16_t> got(codes.codes.begin(), codes.codes.begin() + codes.count);
        EXPECT_EQ(got, c.codes) << c.steps << " steps";
    }
    // A flung wheel (SDL adds up steps between two polls) is bounded.
    EXPECT_EQ(KeyMapWheel(1000).count, 32);
    // Steps down meet the same limit as steps up, which a bound tested on the signed value alone
    // would miss.
    EXPECT_EQ(KeyMapWheel(-1000).count, 32);
}

}  // namespace
}  // namespace host::window
