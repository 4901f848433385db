#pragma once

#include <cstdint>
#include <string_view>

// DOS operations on names: directories, deletion, renaming, attributes.
// Each returns 0 or a DOS error code.
namespace pc {

uint16_t DosMakeDirectory(std::string_view path);    // 39h
uint16_t DosRemoveDirectory(std::string_view path);  // 3Ah: empty, not current
uint16_t DosChangeDirectory(std::string_view path);  // 3Bh: the drive's own directory
uint16_t DosDeleteFile(std::string_view path);       // 41h: files only, not read-only
// 56h: on one drive; files may move between folders, directories only rename.
uint16_t DosRenameFile(std::string_view from, std::string_view to);
uint16_t DosGetAttributes(std::string_view path, uint16_t& attributes);  // 4300h
// 4301h: only read-only (01h) reaches the host, as the write permission;
// hidden, system and archive cannot be stored and are ignored.
uint16_t DosSetAttributes(std::string_view path, uint16_t attributes);

}  // namespace pc
