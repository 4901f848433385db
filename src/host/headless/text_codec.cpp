/*
 * Converts text from UTF-8 to code page 437 and measures how much of a string is whole characters.
 * Both jobs step through the text with DecodeUtf8, which validates one character and gives its
 * length, so they agree on what counts as UTF-8. The mapping between the character sets is left to
 * the host functions.
 */
#include "host/headless/text_codec.h"

#include "host/cp437.h"

#include <cstdio>

namespace host::headless {
namespace {

bool ToCp437(char32_t u, uint8_t& c)
{
    return host::UnicodeToCp437(u, c);
}

std::string CodePointName(char32_t u)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
    return buf;
}

// Decodes the character at text[i]; false for a sequence that is not UTF-8.
bool DecodeUtf8(std::string_view text, size_t i, char32_t& u, size_t& length)
{
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t b = byte(i);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    // Needs i below text.size(), which both callers' loops ensure, so the subtraction cannot wrap.
    // A character cut off by the end of the text is refused before its missing bytes are read.
    if (extra < 0 || i + static_cast<size_t>(extra) > text.size() - 1) {
        return false;
    }
    // Strips the length marker from the first byte: for E2 82 AC the mask is 0Fh and leaves 2,
    // then the continuation bytes add six bits each, giving 82h and finally 20ACh.
    u = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t cont = byte(i + static_cast<size_t>(k));
        if ((cont & 0xC0) != 0x80) {
            return false;
        }
        u = (u << 6) | (cont & 0x3F);
    }
    length = static_cast<size_t>(extra) + 1;
    // Overlong forms and surrogates are not UTF-8 either.
    constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    return u >= kMinimum[extra] && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

}  // namespace

bool Utf8ToCp437(std::string_view text, std::vector<uint8_t>& out, std::string& reason)
{
    size_t i = 0;
    while (i < text.size()) {
        char32_t u    = 0;
        size_t length = 0;
        if (!DecodeUtf8(text, i, u, length)) {
            reason = "text is not UTF-8";
            return false;
        }
        uint8_t c = 0;
        if (!ToCp437(u, c)) {
            reason = CodePointName(u) + " has no code page 437 form";
            return false;
        }
        // If a later character fails, those already appended stay in out.
        out.push_back(c);
        i += length;
    }
    return true;
}

size_t Utf8Prefix(std::string_view text, size_t limit)
{
    size_t i = 0;
    while (i < text.size()) {
        char32_t u    = 0;
        size_t length = 0;
        if (!DecodeUtf8(text, i, u, length) || i + length > limit) {
            break;
        }
        i += length;
    }
    return i;
}

void AppendGlyphUtf8(std::string& out, uint8_t c)
{
    host::AppendCp437AsUtf8(out, c);
}

}  // namespace host::headless
