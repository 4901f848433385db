#pragma once

#include "pc/memory.h"
#include "textui/short_string.h"

#include <cstdint>
#include <string_view>

// The DOS run-time services both programs use, over INT 21h of the PC: the
// directory, disk size, searches, text and byte files, the last result,
// the environment, running a child and the DOS version.

// The last result: 0 or the DOS error code of a failed file or directory
// operation (text and byte files, change directory, delete, rename); the
// first failure stays until the code is taken, and taking it clears it.
// Searches, program start and the environment never set it. A text file
// whose open, read or number failed, or whose creation or a write failed,
// does nothing from then on: reads give 26, empty text, 0, end of file
// (the sticky failure rule).
uint16_t DosLastResult();

ShortString<79> DosCurrentDirectory();               // "C:\ART"
uint16_t DosChangeDirectory(std::string_view name);  // "X:" selects drive X
int32_t DosDiskSize(uint8_t drive);                  // 1 = A; -1 when absent
uint16_t DosDeleteFile(std::string_view name);       // 0 or the DOS error; also the last result
uint16_t DosRenameFile(std::string_view from, std::string_view to);  // likewise

constexpr uint8_t kAttrReadOnly  = 0x01;
constexpr uint8_t kAttrHidden    = 0x02;
constexpr uint8_t kAttrSystem    = 0x04;
constexpr uint8_t kAttrVolume    = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive   = 0x20;

constexpr uint16_t kDosErrFileNotFound  = 2;
constexpr uint16_t kDosErrPathNotFound  = 3;
constexpr uint16_t kDosErrAccessDenied  = 5;
constexpr uint16_t kDosErrInvalidHandle = 6;
constexpr uint16_t kDosErrInvalidDrive  = 15;
constexpr uint16_t kDosErrNoMoreFiles   = 18;

struct SearchRec {
    pc::FarPtr dta;  // the 43-byte DOS search record in emulated memory
    uint8_t attr  = 0;
    uint32_t size = 0;
    ShortString<12> name;
};
// 0, or the DOS error code (18 when nothing more matches).
uint16_t DosFindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec);
uint16_t DosFindNext(SearchRec& rec);

// Text files: a 128-byte buffer over the DOS handle, read or written.
struct TextFile {
    uint16_t handle = 0;
    bool open       = false;
    bool failed     = false;  // open or read failed: later reads yield nothing
    bool writing    = false;
    pc::FarPtr buffer;  // 128 bytes in emulated memory
    uint16_t bufferPos = 0;
    uint16_t bufferEnd = 0;
};
void TextReset(TextFile& f, std::string_view name);    // open for reading
void TextRewrite(TextFile& f, std::string_view name);  // create or truncate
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

// Byte files for reading.
struct ByteFile {
    uint16_t handle = 0;
    bool open       = false;
};
uint16_t ByteOpen(ByteFile& f, std::string_view name);
int32_t ByteSize(ByteFile& f);
uint16_t ByteSeek(ByteFile& f, int32_t position);
uint16_t ByteRead(ByteFile& f, uint8_t* to, uint16_t count, uint16_t& got);
void ByteClose(ByteFile& f);

ShortString<255> DosGetEnv(std::string_view name);  // case-insensitive; empty when absent
// Runs `path` with the command tail as a child and waits; 0 or the DOS error.
uint16_t DosExec(std::string_view path, std::string_view tail);
// The same with the program's environment plus (or with replaced) settings.
struct DosEnvironmentSetting {
    const char* name;
    const char* value;
};
template <size_t N>
uint16_t DosExecWithEnvironment(std::string_view path, std::string_view tail,
                                const DosEnvironmentSetting (&settings)[N])
{
    return DosExecWithEnvironment(path, tail, settings, N);
}
uint16_t DosExecWithEnvironment(std::string_view path, std::string_view tail,
                                const DosEnvironmentSetting* settings, size_t count);
void DosSwapVectors();
uint16_t DosVersion();  // AL major, AH minor, as function 30h gives it

// Reserves the run-time's buffers; runs before the programs' own modules.
void DosRuntimeInit();
