/*
 * Checks the CP437 table in both directions and its UTF-8 output. Hand-picked bytes fix known
 * glyphs, then a sweep over all 256 bytes shows that the glyphs are distinct and convert back. The
 * sweep also collects one long UTF-8 string, which a small decoder written here, independent of
 * the code under test, reads back against the table. The last test covers the reverse look-up,
 * including characters that have no glyph of their own.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>
#include <set>

namespace host {
namespace {

// Decodes one UTF-8 character from s at i, or returns U+FFFFFFFF.
char32_t DecodeOne(const std::string& s, size_t& i)
{
    auto b    = static_cast<uint8_t>(s[i]);
    // The lead byte gives the number of bytes that follow. Four-byte leads and stray continuation
    // bytes yield -1; three bytes are enough for each glyph of the table.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : -1;
    // On failure i stays where it is.
    if (extra < 0 || i + 1 + extra > s.size()) {
        return 0xFFFFFFFF;
    }
    // The shift leaves the lead byte's payload: 1Fh for one further byte, 0Fh for two. E2 98 BA
    // gives 2, then 98h, then 263Ah.
    char32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
        u = (u << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    }
    i += 1 + extra;
    return u;
}

TEST(Cp437, GlyphsAndUtf8)
{
    struct Case {
        uint8_t byte;
        char32_t unicode;
        const char* utf8;
    };
    const Case cases[] = {
        {0x00, 0x0020,        " "},
        {0x01, 0x263A,      "☺"},
        {0x0F, 0x263C,      "☼"},
        {0x10, 0x25BA,      "►"},
        {0x1F, 0x25BC,      "▼"},
        {0x41, 0x0041,        "A"},
        {0x7F, 0x2302,      "⌂"},
        {0x80, 0x00C7,       "Ç"},
        {0x9E, 0x20A7,      "₧"},
        {0xA9, 0x2310,      "⌐"},
        {0xB0, 0x2591,      "░"},
        {0xC4, 0x2500,      "─"},
        {0xCE, 0x256C,      "╬"},
        {0xDB, 0x2588,      "█"},
        {0xE1, 0x00DF,       "ß"},
        {0xE6, 0x00B5,       "µ"},
        {0xF9, 0x2219,      "∙"},
        {0xFA, 0x00B7,       "·"},
        {0xFE, 0x25A0,      "■"},
        {0xFF, 0x00A0, "\xC2\xA0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uint32_t(Cp437ToUnicode(c.byte)), uint32_t(c.unicode)) << "byte " << int(c.byte);
        std::string out;
        AppendCp437AsUtf8(out, c.byte);
        EXPECT_EQ(out, c.utf8) << "byte " << int(c.byte);
    }
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndComesBack)
{
    std::set<char32_t> seen;
    std::string all;
    for (int b = 0; b < 256; b++) {
        AppendCp437AsUtf8(all, static_cast<uint8_t>(b));
        char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b << " maps to a control code";
        if (b == 0) {
            // Byte 0 would otherwise claim the space first and make 20h look like a repeat. It
            // also cannot convert back, as the space returns 20h. Its UTF-8 was appended above, so
            // the decoding pass still covers it.
            continue;  // the blank 00h shares the space's glyph
        }
        EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " repeats a glyph";
        uint8_t back = 0;
        ASSERT_TRUE(UnicodeToCp437(u, back)) << "byte " << b;
        EXPECT_EQ(back, b);
    }
    // The dump of all 256 is valid UTF-8 that decodes to the table.
    size_t i = 0;
    for (int b = 0; b < 256; b++) {
        ASSERT_LT(i, all.size());
        EXPECT_EQ(uint32_t(DecodeOne(all, i)), uint32_t(Cp437ToUnicode(static_cast<uint8_t>(b))))
            << "byte " << b;
    }
    // No bytes may be left over after the 256th character.
    EXPECT_EQ(i, all.size());
}

// The reverse direction accepts more than the table gives out: look-alikes share a byte, and
// control codes return themselves.
TEST(Cp437, ReverseLookUp)
{
    struct Case {
        char32_t unicode;
        bool found;
        uint8_t byte;
    };
    const Case cases[] = {
        {  0x0020,  true, 0x20}, // the space, not the blank 00h
        {  0x00A0,  true, 0xFF},
        {  0x03B2,  true, 0xE1}, // beta shares the sharp s
        {  0x03BC,  true, 0xE6},
        {  0x2126,  true, 0xEA}, // ohm sign as omega
        {  0x25B6,  true, 0x10},
        {  0x0009,  true, 0x09}, // a tab is its ASCII byte
        {  0x0000,  true, 0x00},
        {  0x007F,  true, 0x7F},
        {  0x20AC, false,    0}, // no euro
        {  0x00E3, false,    0},
        { 0x1F600, false,    0},
        {0x110000, false,    0},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a look-up that reports success without setting the byte
        // fails.
        uint8_t b = 0xAA;
        EXPECT_EQ(UnicodeToCp437(c.unicode, b), c.found) << "U+" << std::hex << uint32_t(c.unicode);
        if (c.found) {
            EXPECT_EQ(b, c.byte) << "U+" << std::hex << uint32_t(c.unicode);
        }
    }
}

}  // namespace
}  // namespace host
