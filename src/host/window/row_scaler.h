#pragma once

#include "host/window/window_layout.h"

#include <cstdint>
#include <vector>

// The picture scaled into the window by rows: each picture line is widened
// once through a table of column spans and then copied to the other window
// lines it covers; a line whose pixels did not change since the frame on
// screen is not drawn again. Pure, so the tables are tested without a window.
namespace host::window {

// A widened row may be written this many pixels past its width (whole
// factors store four pixels at a time); a row buffer has room for them.
constexpr int kRowSlack = 4;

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

// Widens one picture line (render::kWidth pixels) to plan.width pixels;
// `out` has room for plan.width + kRowSlack.
void ScaleWidenRow(const ScalePlan& plan, const uint32_t* in, uint32_t* out);

// A run of picture lines [first, end) to draw.
struct LineRun {
    int first                             = 0;
    int end                               = 0;
    bool operator==(const LineRun&) const = default;
};

// The runs of picture lines of `now` that differ from `shown` (both
// render::kWidth x render::kHeight), or every line when `shown` is null.
std::vector<LineRun> ScaleChangedLines(const uint32_t* now, const uint32_t* shown);

}  // namespace host::window
