#pragma once

#include "dos/runtime.h"
#include "textui/console.h"

#include <cstdint>
#include <string_view>

// Loading a picture: a file fed to the ANSI interpreter, which draws it into
// its virtual screen from row 1 downwards. The art viewer calls it for every
// picture it shows; anything else that draws a picture the way the viewer
// does (tests, the fuzz target, a renderer) calls the same function with the
// row limit it needs.

// The rows the art viewer takes a picture to in text memory.
constexpr uint16_t kViewerRowLimit = 205;
// Bytes a picture is read to at most: far beyond the rows of any picture,
// short enough that an endless file shows at once.
constexpr uint32_t kPictureByteLimit = uint32_t{4} << 20;

struct LoadedPicture {
    uint16_t highestRow = 0;      // the interpreter's highest row after loading
    bool wholeFile      = false;  // read to its end (or its Ctrl-Z), not cut by a limit
};

// Sets the text mode, hides the cursor, opens `name` (a file that cannot be
// opened reads as empty), starts the interpreter at column 1, row 1 in light
// grey on black and feeds it the file up to `rowLimit` rows.
LoadedPicture LoadPictureFile(std::string_view name, ConsoleMode mode, uint16_t rowLimit);
// Feeds the open file to the interpreter in chunks, stopping at the first
// Ctrl-Z, once row `rowLimit` has been reached, or after kPictureByteLimit
// bytes. The row limit is tested between chunks, so the highest row can end
// a little above it.
void LoadPicture(TextFile& file, uint16_t rowLimit);
