/*
 * Checks how the terminal's character set is chosen and what each screen byte becomes in it. The
 * choice takes plain strings as arguments, so the tests never touch the real environment; the
 * resulting Charset is what GlyphAppend uses to pick UTF-8, ASCII or a raw code page byte.
 */
#include "host/terminal/glyphs.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

// The explicit setting beats the locale, then LC_ALL, LC_CTYPE and LANG follow in that order. A
// null or empty variable passes the choice on: with LC_ALL empty, LC_CTYPE decides. A locale that
// does not name UTF-8 gives ASCII.
TEST(Glyphs, CharsetFromSettingAndLocale)
{
    struct Case {
        const char* name;
        const char* quib;
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool ok;
        Charset charset;
    };
    const Case cases[] = {
        {          "LANG UTF-8",  nullptr, nullptr,   nullptr,      "en_GB.UTF-8",  true,  Charset::CharsetUtf8},
        {           "LANG utf8",  nullptr, nullptr,   nullptr,       "de_DE.utf8",  true,  Charset::CharsetUtf8},
        {         "LANG latin1",  nullptr, nullptr,   nullptr, "de_DE.ISO-8859-1",  true, Charset::CharsetAscii},
        {         "nothing set",  nullptr, nullptr,   nullptr,            nullptr,  true, Charset::CharsetAscii},
        {         "LC_ALL wins",  nullptr,     "C",   nullptr,      "en_US.UTF-8",  true, Charset::CharsetAscii},
        {"LC_CTYPE before LANG",  nullptr,      "", "C.UTF-8",                "C",  true,  Charset::CharsetUtf8},
        {     "asked for cp437",  "cp437", nullptr,   nullptr,      "en_US.UTF-8",  true, Charset::CharsetCp437},
        {     "asked for ascii",  "ascii", nullptr,   nullptr,      "en_US.UTF-8",  true, Charset::CharsetAscii},
        {      "asked for utf8",   "utf8", nullptr,   nullptr,                "C",  true,  Charset::CharsetUtf8},
        {           "malformed", "latin1", nullptr,   nullptr,                "C", false,  Charset::CharsetUtf8},
    };
    for (const Case& c : cases) {
        Charset got = Charset::CharsetUtf8;
        EXPECT_EQ(GlyphCharsetFromEnv(c.quib, c.lcAll, c.lcCtype, c.lang, got), c.ok) << c.name;
        // After a refusal only the return value counts, so the charset of the malformed case is
        // not compared.
        if (c.ok) {
            EXPECT_EQ(got, c.charset) << c.name;
        }
    }
}

TEST(Glyphs, EachCharsetsForm)
{
    struct Case {
        uint8_t c;
        const char* utf8;
        const char* ascii;
        const char* cp437;
    };
    const Case cases[] = {
        { 'A',      "A", "A",    "A"},
        {0xDB, "\u2588", "#", "\xdb"},
        {0xB0, "\u2591", ".", "\xb0"},
        {0xC4, "\u2500", "-", "\xc4"},
        {0xCD, "\u2550", "=", "\xcd"},
        {0x82, "\u00e9", "e", "\x82"},
        {0x01, "\u263a", "o",    "o"}, // raw bytes below 20h would be controls
        {0x1B, "\u2190", "<",    "<"},
        {0x7F, "\u2302", "^",    "^"},
        {0xFF, "\u00a0", " ", "\xff"},
    };
    for (const Case& c : cases) {
        // GlyphAppend adds to the end of its string, so each case starts with empty ones.
        std::string u, a, r;
        GlyphAppend(u, c.c, Charset::CharsetUtf8);
        GlyphAppend(a, c.c, Charset::CharsetAscii);
        GlyphAppend(r, c.c, Charset::CharsetCp437);
        EXPECT_EQ(u, c.utf8) << "byte " << int(c.c);
        EXPECT_EQ(a, c.ascii) << "byte " << int(c.c);
        EXPECT_EQ(r, c.cp437) << "byte " << int(c.c);
    }
    for (int c = 0; c < 256; ++c) {
        char s = GlyphAsciiStandIn(static_cast<uint8_t>(c));
        EXPECT_TRUE(s >= 0x20 && s < 0x7F) << "byte " << c;
    }
}

}  // namespace
}  // namespace host::terminal
