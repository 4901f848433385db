#pragma once

#include <cstdint>
#include <string>

// Code page 437 and Unicode, for text dumps and the terminal host.
namespace host {

// The glyph of each byte: 00h is a space, 01h-1Fh and 7Fh their CP437 symbols.
char32_t Cp437ToUnicode(uint8_t c);
// Appends the UTF-8 form of the glyph of c.
void AppendCp437AsUtf8(std::string& out, uint8_t c);
// The byte whose glyph is u; false when code page 437 has none. Besides the
// glyphs, a few look-alikes the glyphs serve for (beta for E1h, mu for E6h)
// and the ASCII control codes U+0000-U+001F and U+007F map to their bytes.
bool UnicodeToCp437(char32_t u, uint8_t& c);
// Look-alike code points (beyond ASCII) under which a font may hold the glyph
// of c; writes up to max of them to out and returns how many.
int Cp437Aliases(uint8_t c, char32_t* out, int max);

}  // namespace host
