#pragma once

#include "host/render/render.h"
#include "host/window/window_layout.h"

#include <cstdint>
#include <vector>

// The picture scaled into the window straight from the rasteriser's cell
// lines (render::RasterizeCellLines): a changed scan line of a cell is drawn
// once, widened, into a window line's worth of pixels and copied from there
// to every window line its picture line covers; a cell line that is the
// same as the one on screen is not drawn again.
// A scroll moves the picture a line at a time, and on most block art a
// cell's next scan line looks like the one before it: those cells stay.
// Pure, so the tables and the drawing are tested without a window.
namespace host::window {

struct ScalePlan {
    int width  = 0;  // window pixels of the placed picture
    int height = 0;
    int factor = 0;  // whole factor of the columns, 0 when they do not repeat evenly
    // Picture column x shows in window columns columnStart[x] to
    // columnStart[x + 1] - 1; line y in window lines lineStart[y] to
    // lineStart[y + 1] - 1. Either may be empty when the picture is shrunk.
    std::vector<int> columnStart;  // render::kWidth + 1 entries
    std::vector<int> lineStart;    // render::kHeight + 1 entries
};

// Each window pixel shows the picture pixel under its centre.
ScalePlan ScalePlanMake(const Placement& placement);

// The placed picture's pixels: 0xAARRGGBB, `pitch` bytes from a line to the
// next, its top left corner at `pixels`.
struct ScaleTarget {
    uint8_t* pixels = nullptr;
    int pitch       = 0;
};

// Window pixels drawn: columns [left, right) of lines [top, bottom), counted
// from the placed picture's corner.
struct ScaledRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScaledRect&) const = default;
};

// What the target shows, to find the cell lines that changed.
struct ScaledPicture {
    std::vector<render::CellLine> lines;  // render::kHeight x render::kCellColumns
    uint32_t colours[16] = {};
    int cellWidth        = 0;   // 0: nothing drawn yet
    std::vector<uint32_t> row;  // one window line being drawn
};

// Draws into `target` the cell lines of `now` (render::kHeight lines of
// render::kCellColumns) that differ from `shown`, every one when `all` or
// when the colours or the cell width (8 or 9 pixels; 8-dot cells are centred
// with black either side) changed, and makes `shown` the picture drawn.
// Gives the bands drawn, one a run of changed picture lines, as wide as
// their changed cells (a line with many is drawn whole), top to bottom.
std::vector<ScaledRect> ScaleCellLines(const ScalePlan& plan, const ScaleTarget& target,
                                       const render::CellLine* now, const uint32_t* colours,
                                       int cellWidth, ScaledPicture& shown, bool all);

}  // namespace host::window
