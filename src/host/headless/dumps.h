#pragma once

#include "host/display.h"

#include <cstdint>
#include <string>

// The headless host's dumps of the display, as bytes to write.
namespace host::headless {

// The visible rows (25 or 50), 80 characters each and a line feed, from the
// row the start address points at; preset row scan, colours, palette and
// blink play no part.
std::string DumpScreen(const Display& d);
// The 64 KiB of colour text memory.
std::string DumpVram(const Display& d);
// One JSON object: mode, rows, crtc_start, preset_row_scan, cursor, dac,
// attribute_palette, frames, time_ms, keys_waiting, keys_queued, cwd.
std::string DumpState(const Display& d, uint64_t nowUs, size_t keysQueued);
// The rasterised display as PNG; false with a reason.
bool DumpPng(const Display& d, const std::string& path, std::string& error);

// Writes `data` to `path` through a temporary file in the same folder
// (`path`.partial), so a failed write leaves what was there; a pipe or a
// device (/dev/stdout) is written straight. False with a reason.
bool WriteFileReplacing(const std::string& path, const std::string& data, std::string& error);

}  // namespace host::headless
