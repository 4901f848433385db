#pragma once

#include "dos/block_moves.h"
#include "dos/dos_memory.h"
#include "dos/screen_save.h"
#include "pc/memory.h"
#include "textui/short_string.h"

#include <cstdint>

// The programs' own DOS file services, each a thin layer over one INT 21h
// function. Names go to DOS through the unit's 256-byte name buffers in
// emulated memory. Failures are not returned to the caller's flow: the DOS
// error code goes into the registered error variable (0 on success) and, for
// reads and writes, the byte count into the count variable (0 after a
// failure); the functions that report errors also return the same code.
// The memory, block-move and screen-save units are included here, so that
// one include serves a program.

// Registers the unit's own two variables; both programs call it at start-up.
void DosFilesInit();
void DosSetResultVars(uint16_t& count, uint16_t& error);

// Find first with attributes 0: only ordinary files match (not hidden or
// system files, not directories). True for an empty name, without asking
// DOS. Wildcards are allowed. The error variable is not touched.
bool DosFileExists(const ShortString<255>& name);
// Delete file; a failure is not reported, not even in the error variable.
void DosDelete(const ShortString<255>& name);

// An empty name makes no DOS call and sets the error variable to 0.
uint16_t DosMakeDirectory(const ShortString<255>& name);
uint16_t DosSetDirectory(const ShortString<255>& name);  // change directory
uint16_t DosRemoveDirectory(const ShortString<255>& name);

// Handle 0 on failure. Create gives the archive attribute; open is for
// reading and writing.
uint16_t DosCreateFile(const ShortString<255>& name, uint16_t& handle);
uint16_t DosOpenFile(const ShortString<255>& name, uint16_t& handle);
void DosCloseFile(uint16_t handle);
uint16_t DosReadFile(uint16_t handle, pc::FarPtr buffer, uint16_t count);
uint16_t DosWriteFile(uint16_t handle, pc::FarPtr buffer, uint16_t count);
// Ends the file at its current position; nothing reported.
void DosTruncateFile(uint16_t handle);

constexpr uint8_t kSeekFromStart = 1;
constexpr uint8_t kSeekFromEnd   = 2;
// Origin 1 from the start, 2 from the end, any other from the position.
uint16_t DosSeekFile(uint16_t handle, int32_t offset, uint8_t origin);

// The attribute word on success, left unchanged on failure.
uint16_t DosGetAttributes(const ShortString<255>& name, uint16_t& attributes);
uint16_t DosSetAttributes(const ShortString<255>& name, uint16_t attributes);
uint16_t DosRename(const ShortString<255>& oldName, const ShortString<255>& newName);
// Find first with attributes 20h, the size field of the search record in
// the current transfer area; 0 when nothing matches. No error variable.
uint32_t DosFileSize(const ShortString<255>& name);
