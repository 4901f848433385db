#pragma once

#include "host/display.h"

#include <cstdint>
#include <string>

// PNG pictures of the rasteriser's pixels: the `png` dump and screenshots.
namespace host::render {

// Writes pixels (width x height, 0xAARRGGBB) as a PNG; false with a reason.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error);
// The rows RasterizeRows would draw, written as a PNG a band at a time: a
// whole picture without a buffer of its size. False with a reason.
bool WriteRowsPng(const std::string& path, const Display& display, int firstRow, int rowCount,
                  std::string& error);

}  // namespace host::render
