#pragma once

#include <cstdint>

// The numbers a DOS program and the PC agree on: interrupt vectors, INT 21h
// function numbers (in AH), DOS error codes and file attribute bits. Both the
// PC's services and the programs' DOS units take them from here.
namespace pc {

// Interrupt vectors.
constexpr uint8_t kIntVideo     = 0x10;
constexpr uint8_t kIntSystem    = 0x15;
constexpr uint8_t kIntKeyboard  = 0x16;
constexpr uint8_t kIntDos       = 0x21;
constexpr uint8_t kIntMultiplex = 0x2F;

// INT 21h functions.
constexpr uint8_t kDosFnSelectDrive      = 0x0E;
constexpr uint8_t kDosFnCurrentDrive     = 0x19;
constexpr uint8_t kDosFnSetDta           = 0x1A;
constexpr uint8_t kDosFnGetDta           = 0x2F;
constexpr uint8_t kDosFnVersion          = 0x30;
constexpr uint8_t kDosFnDiskFree         = 0x36;
constexpr uint8_t kDosFnMakeDirectory    = 0x39;
constexpr uint8_t kDosFnRemoveDirectory  = 0x3A;
constexpr uint8_t kDosFnChangeDirectory  = 0x3B;
constexpr uint8_t kDosFnCreate           = 0x3C;
constexpr uint8_t kDosFnOpen             = 0x3D;
constexpr uint8_t kDosFnClose            = 0x3E;
constexpr uint8_t kDosFnRead             = 0x3F;
constexpr uint8_t kDosFnWrite            = 0x40;
constexpr uint8_t kDosFnDelete           = 0x41;
constexpr uint8_t kDosFnSeek             = 0x42;
constexpr uint8_t kDosFnAttributes       = 0x43;
constexpr uint8_t kDosFnCurrentDirectory = 0x47;
constexpr uint8_t kDosFnAllocate         = 0x48;
constexpr uint8_t kDosFnFree             = 0x49;
constexpr uint8_t kDosFnResize           = 0x4A;
constexpr uint8_t kDosFnExec             = 0x4B;
constexpr uint8_t kDosFnChildReturnCode  = 0x4D;
constexpr uint8_t kDosFnFindFirst        = 0x4E;
constexpr uint8_t kDosFnFindNext         = 0x4F;
constexpr uint8_t kDosFnGetPsp           = 0x51;
constexpr uint8_t kDosFnRename           = 0x56;
constexpr uint8_t kDosFnCreateNew        = 0x5B;
constexpr uint8_t kDosFnGetPspToo        = 0x62;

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

// File attribute bits.
constexpr uint8_t kDosAttrReadOnly  = 0x01;
constexpr uint8_t kDosAttrHidden    = 0x02;
constexpr uint8_t kDosAttrSystem    = 0x04;
constexpr uint8_t kDosAttrVolume    = 0x08;
constexpr uint8_t kDosAttrDirectory = 0x10;
constexpr uint8_t kDosAttrArchive   = 0x20;

}  // namespace pc
