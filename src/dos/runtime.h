#pragma once

#include "dos/byte_file.h"
#include "dos/exec.h"
#include "dos/text_file.h"
#include "pc/dos_codes.h"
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

struct SearchRec {
    pc::FarPtr dta;  // the 43-byte DOS search record in emulated memory
    uint8_t attr  = 0;
    uint32_t size = 0;
    ShortString<12> name;
};
// 0, or the DOS error code (18 when nothing more matches).
uint16_t DosFindFirst(std::string_view mask, uint8_t attributes, SearchRec& rec);
uint16_t DosFindNext(SearchRec& rec);

uint16_t DosVersion();  // AL major, AH minor, as function 30h gives it

// Reserves the run-time's buffers; runs before the programs' own modules.
void DosRuntimeInit();
