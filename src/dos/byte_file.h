#pragma once

// Byte files of the DOS run time, for reading: size, position, n bytes.

#include "pc/memory.h"
#include "textui/short_string.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Byte files for reading.
struct ByteFile {
    uint16_t handle = 0;
    bool open       = false;
};
uint16_t ByteOpen(ByteFile& f, std::string_view name);
// DOS sizes and positions are 32-bit: up to 4 GiB - 1. A file past that
// has no size (0, the seek to its end fails).
uint32_t ByteSize(ByteFile& f);
uint16_t ByteSeek(ByteFile& f, uint32_t position);
uint16_t ByteRead(ByteFile& f, uint8_t* to, uint16_t count, uint16_t& got);
void ByteClose(ByteFile& f);
