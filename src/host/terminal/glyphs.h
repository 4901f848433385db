#pragma once

#include <cstdint>
#include <string>

// How code page 437 cells reach the terminal's character set.
namespace host::terminal {

enum class Charset {
    CharsetUtf8,   // each glyph as its Unicode character
    CharsetAscii,  // a terminal whose locale is not UTF-8: ASCII stand-ins
    CharsetCp437,  // raw bytes for a terminal set to code page 437
};

// QUIB_CHARSET (utf8, ascii or cp437) when set, else the locale: the first
// set one of LC_ALL, LC_CTYPE and LANG naming UTF-8. False for any other
// QUIB_CHARSET value.
bool GlyphCharsetFromEnv(const char* quibCharset, const char* lcAll, const char* lcCtype,
                         const char* lang, Charset& charset);

// The ASCII character that stands in for code page 437 byte c.
char GlyphAsciiStandIn(uint8_t c);

// Appends the terminal's form of byte c. Raw mode still sends stand-ins for
// 00h-1Fh and 7Fh, which a terminal would take as controls.
void GlyphAppend(std::string& out, uint8_t c, Charset charset);

}  // namespace host::terminal
