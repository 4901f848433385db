/*
 * Chooses a terminal character set from environment strings and converts code page 437 bytes to it
 * one at a time. The caller keeps the chosen Charset and passes it in with each byte, as no state
 * is held here. Printable ASCII goes out unchanged in every set.
 */
#include "host/terminal/glyphs.h"

#include "host/cp437.h"

#include <array>
#include <cstring>
#include <string_view>

namespace host::terminal {

namespace {

// Stand-ins for 00h-1Fh, then for 80h-FFh, sixteen a line; 7Fh (a house) is '^'.
constexpr std::string_view kLowStandIns = " oo****.#o#oodd*><|!PS_|^v><L-^v";
// Indexed by c - 80h: C4h gives 68, the fifth character of the C0h line, '-'.
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    ".:#|++++++|+++++"   // B0h shades and box lines
    "++++-++++++++=++"   // C0h
    "+++++++++++#_||\""  // D0h blocks: full, lower, left, right, upper
    "aBGpSsutFTOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h
// The lookups have no bounds check of their own, so both tables must keep exactly these lengths.
static_assert(kLowStandIns.size() == 32);
static_assert(kHighStandIns.size() == 128);

bool NamesUtf8(const char* value)
{
    std::string v = value;
    for (char& c : v) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // Matched anywhere in the lower-cased copy, so "en_US.UTF-8" and "de_DE.utf8" both count.
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
}

bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool GlyphCharsetFromEnv(const char* quibCharset, const char* lcAll, const char* lcCtype,
                         const char* lang, Charset& charset)
{
    if (IsSet(quibCharset)) {
        if (std::strcmp(quibCharset, "utf8") == 0 || std::strcmp(quibCharset, "utf-8") == 0) {
            charset = Charset::CharsetUtf8;
        } else if (std::strcmp(quibCharset, "ascii") == 0) {
            charset = Charset::CharsetAscii;
        } else if (std::strcmp(quibCharset, "cp437") == 0) {
            charset = Charset::CharsetCp437;
        } else {
            // charset keeps the caller's value here.
            return false;
        }
        return true;
    }
    // The first set variable decides even when it names no UTF-8: LC_ALL=C with LANG=en_US.UTF-8
    // gives ASCII.
    const char* locale = IsSet(lcAll) ? lcAll : IsSet(lcCtype) ? lcCtype : lang;
    charset = IsSet(locale) && NamesUtf8(locale) ? Charset::CharsetUtf8 : Charset::CharsetAscii;
    return true;
}

char GlyphAsciiStandIn(uint8_t c)
{
    if (c < 0x20) {
        return kLowStandIns[c];
    }
    if (c == 0x7F) {
        return '^';
    }
    if (c >= 0x80) {
        return kHighStandIns[c - 0x80];
    }
    return static_cast<char>(c);
}

void GlyphAppend(std::string& out, uint8_t c, Charset charset)
{
    if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
        return;
    }
    switch (charset) {
    case Charset::CharsetUtf8: AppendCp437AsUtf8(out, c); return;
    case Charset::CharsetCp437:
        out += c < 0x20 || c == 0x7F ? GlyphAsciiStandIn(c) : static_cast<char>(c);
        return;
    case Charset::CharsetAscii: out += GlyphAsciiStandIn(c); return;
    }
}

}  // namespace host::terminal
