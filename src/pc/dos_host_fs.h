#pragma once

#include "pc/dos_walk.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

// Host folders as DOS sees them: entries with their 8.3 names, attributes,
// sizes and time stamps.
namespace pc {

constexpr uint8_t kDosAttrReadOnly  = 0x01;
constexpr uint8_t kDosAttrHidden    = 0x02;
constexpr uint8_t kDosAttrSystem    = 0x04;
constexpr uint8_t kDosAttrVolume    = 0x08;
constexpr uint8_t kDosAttrDirectory = 0x10;
constexpr uint8_t kDosAttrArchive   = 0x20;

// DOS error codes, as INT 21h returns them in AX with the carry set.
constexpr uint16_t kDosErrInvalidFunction  = 1;
constexpr uint16_t kDosErrFileNotFound     = 2;
constexpr uint16_t kDosErrPathNotFound     = 3;
constexpr uint16_t kDosErrTooManyOpenFiles = 4;
constexpr uint16_t kDosErrAccessDenied     = 5;
constexpr uint16_t kDosErrInvalidHandle    = 6;
constexpr uint16_t kDosErrArenaTrashed     = 7;
constexpr uint16_t kDosErrNotEnoughMemory  = 8;
constexpr uint16_t kDosErrInvalidBlock     = 9;
constexpr uint16_t kDosErrBadFormat        = 11;
constexpr uint16_t kDosErrInvalidAccess    = 12;
constexpr uint16_t kDosErrInvalidDrive     = 15;
constexpr uint16_t kDosErrCurrentDirectory = 16;
constexpr uint16_t kDosErrNotSameDevice    = 17;
constexpr uint16_t kDosErrNoMoreFiles      = 18;
constexpr uint16_t kDosErrWriteFault       = 29;
constexpr uint16_t kDosErrFileExists       = 80;

struct DosEntry {
    std::string hostName;
    std::string dosName;  // 8.3, upper case, unique in its folder
    uint8_t attr  = 0;
    uint32_t size = 0;  // clamped to 32 bits
    uint16_t time = 0;  // DOS packed time and date of the last change
    uint16_t date = 0;
};

// The attribute byte of an entry from its (followed) status: 10h directory,
// 20h regular file, 04h anything else; 02h for a name that begins with a dot;
// 01h when the user may not write it: the mode bits for the user's ids say
// no (root too when there is no write bit at all), or `readOnlyMount`. ACLs
// are not looked at.
uint8_t DosAttributesOf(const std::string& hostName, const struct stat& st, bool readOnlyMount);

// DOS packed time (hour << 11 | minute << 5 | second / 2) and date
// ((year - 1980) << 9 | month << 5 | day) in local time, clamped to the
// years DOS can hold (1980 to 2107).
void DosPackTime(time_t when, uint16_t& time, uint16_t& date);

// Forgets the aliases handed out so far and every folder kept.
void DosHostFsPowerOn();

// Every entry of a folder a walk reached except "." and "..", sorted by
// host name, with DOS names assigned; broken links (among them links out of
// the drive) and entries whose status cannot be read are left out. An alias
// stays with its entry for the whole run, even as other entries come and
// go. Read from the host only when the folder changed (dos_folder_cache).
// 0, or 3 when the folder cannot be read.
uint16_t DosListFolder(const WalkDrive& drive, const WalkFolder& folder,
                       std::vector<DosEntry>& entries);

}  // namespace pc
