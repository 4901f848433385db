#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 and code page 437 for the script and the text dumps.
namespace host::headless {

// Decodes UTF-8 into code page 437 bytes; false with a reason for a byte
// sequence that is not UTF-8 or a character code page 437 lacks.
bool Utf8ToCp437(std::string_view text, std::vector<uint8_t>& out, std::string& reason);
// The length of the longest run of whole UTF-8 characters at the start of
// `text` that fits in `limit` bytes: text.size() for valid UTF-8 that fits.
size_t Utf8Prefix(std::string_view text, size_t limit);
// Appends the UTF-8 form of the glyph of byte c (00h as a space).
void AppendGlyphUtf8(std::string& out, uint8_t c);

}  // namespace host::headless
