#pragma once

// Text files of the DOS run time: read and written through a 128-byte
// buffer in emulated memory over a DOS handle.

#include "pc/memory.h"
#include "textui/short_string.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Text files: a 128-byte buffer over the DOS handle, read or written.
struct TextFile {
    uint16_t handle = 0;
    bool open       = false;
    bool failed     = false;  // open or read failed: later reads yield nothing
    bool writing    = false;
    pc::FarPtr buffer;  // 128 bytes in emulated memory
    uint16_t bufferPos = 0;
    uint16_t bufferEnd = 0;
    // Reading ends, as at the end of the file, once this many bytes have
    // been read from it (0: at its real end only).
    uint32_t readLimit = 0;
    uint32_t bytesRead = 0;
};
void TextReset(TextFile& f, std::string_view name);    // open for reading
void TextRewrite(TextFile& f, std::string_view name);  // create or truncate
// A new file (DOS create-new, 5Bh) `base` + ".$$$", or while that name is taken ".$$1" to ".$99",
// never opening what is there; `name` is the one tried last. A failure (every
// name taken, or another) is the last result, as for TextRewrite.
void TextCreateTemporary(TextFile& f, std::string_view base, ShortString<79>& name);
void TextClose(TextFile& f);
uint8_t TextReadByte(TextFile& f);    // 26 at the end
bool TextEof(TextFile& f);            // next byte 26, or none
bool TextEoln(TextFile& f);           // also when the next byte is 13
void TextSkipLineEnd(TextFile& f);    // through the CR and one LF after it
int32_t TextReadNumber(TextFile& f);  // the configuration's line 1 rules
ShortString<255> TextReadLine(TextFile& f);
void TextWrite(TextFile& f, std::string_view text);
void TextWriteNumber(TextFile& f, int32_t value);
void TextWriteLn(TextFile& f);  // CR LF
