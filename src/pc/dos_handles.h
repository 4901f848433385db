#pragma once

#include "pc/memory.h"

#include <cstdint>
#include <string_view>

// DOS file handles over host file descriptors: create, open, close, read,
// write, seek. Handles 0 to 4 are the standard devices; files get 5 to 19.
// Each function returns 0 or a DOS error code.
namespace pc {

constexpr uint16_t kDosHandleCount     = 20;
constexpr uint16_t kDosFirstFileHandle = 5;

void DosHandlesPowerOn();
void DosHandlesPowerOff();  // closes every file

// 3Ch: an existing entry that matches without regard to case is truncated
// (not a directory, device, hidden or read-only file); a new file gets the name as
// the program spells it, cut to 8.3. Attribute 01h makes it read-only.
uint16_t DosCreateFile(std::string_view path, uint16_t attributes, uint16_t& handle);
// 5Bh: a new file only; 80 (file exists) when any entry of the name is
// there, even one DOS does not show (a link out of the drive). Never opens,
// truncates or follows what is there.
uint16_t DosCreateNewFile(std::string_view path, uint16_t attributes, uint16_t& handle);
// 3Dh: access 0 read, 1 write, 2 both. Directories and devices are never opened.
uint16_t DosOpenFile(std::string_view path, uint8_t access, uint16_t& handle);
uint16_t DosCloseFile(uint16_t handle);
uint16_t DosReadFile(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& got);
// A count of 0 truncates the file at its position. A full disk gives a
// short count, not an error, as DOS reports it.
uint16_t DosWriteFile(uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& written);
// 42h: origin 0 from the start (offset unsigned), 1 from the position,
// 2 from the end (offset signed). The new position, clamped to 32 bits.
uint16_t DosSeekFile(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position);

}  // namespace pc
