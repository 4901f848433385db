#pragma once

#include "host/render/render.h"

#include <cstdint>

// What the PNG writer shares with the rasteriser.
namespace host::render {

// Draws scan lines, each of the 16 text colours as the value `colours`
// gives it: the colour itself, or its index for a palette PNG; `stride`
// pixels from one line to the next.
void DrawLines(const Display& d, const uint32_t* colours, int firstLine, int lineCount,
               uint32_t* pixels, int stride);

}  // namespace host::render
