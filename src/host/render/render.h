#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display.h"

// The VGA rasteriser: 720x400, 9-pixel cells, colours through the attribute
// palette and the DAC. Shared by the window host and the `png` dump.
namespace host::render {

constexpr int kWidth = 720;
constexpr int kHeight = 400;

// Loads the console fonts once; false with a one-line reason when missing.
bool LoadFonts(std::string& error);

// Draws the display as the VGA would show it at this frame, into 720x400
// pixels of 0xAARRGGBB.
void Rasterize(const Display& display, uint32_t* pixels);

// Writes pixels (width x height, 0xAARRGGBB) as a PNG; false with a reason.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error);

}  // namespace host::render
