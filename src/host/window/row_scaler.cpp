#include "host/window/row_scaler.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace host::window {

namespace {

using render::CellLine;
using render::kCellColumns;
using render::kHeight;
using render::kWidth;

constexpr CellLine kNinthColumn = 0x100;
constexpr uint32_t kBlack       = 0xFF000000u;
// Measured: under this share of changed cells a line's runs of them are
// copied out one by one, from it on the whole line.
constexpr int kWholeLinePercent = 25;

// Four pixels at once, through the compiler's vectors: SSE2 on x86-64,
// NEON on ARM, plain stores elsewhere.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

void Store4(uint32_t* p, Pixels4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// Where window positions 0..size-1 fall in a picture dimension of `picture`
// pixels: the start of each picture pixel's run.
std::vector<int> Starts(int size, int picture)
{
    std::vector<int> start(static_cast<size_t>(picture) + 1, size);
    int next = 0;
    for (int w = 0; w < size; ++w) {
        int at = static_cast<int>((2 * static_cast<int64_t>(w) + 1) * picture / (2 * size));
        for (; next <= at; ++next) {
            start[static_cast<size_t>(next)] = w;
        }
    }
    return start;
}

// A cell line's picture pixels as the rasteriser draws them: the glyph's
// eight, left to right, then the ninth column's.
struct CellPixels {
    Pixels4 left, right;
    uint32_t ninth;
};

CellPixels Pixelate(CellLine c, const uint32_t* colours)
{
    uint32_t fg       = colours[render::CellForeground(c)];
    uint32_t bg       = colours[render::CellBackground(c)];
    Pixels4 bits      = Pixels4{} + c;
    Pixels4 diff      = Pixels4{} + (fg ^ bg);
    Pixels4 back      = Pixels4{} + bg;
    const Pixels4 lo  = {0x80, 0x40, 0x20, 0x10};
    const Pixels4 hi  = {0x08, 0x04, 0x02, 0x01};
    Pixels4 leftMask  = reinterpret_cast<Pixels4>((bits & lo) != 0);
    Pixels4 rightMask = reinterpret_cast<Pixels4>((bits & hi) != 0);
    return {back ^ (diff & leftMask), back ^ (diff & rightMask), (c & kNinthColumn) ? fg : bg};
}

uint32_t* LineAt(const ScaleTarget& t, int line)
{
    return reinterpret_cast<uint32_t*>(t.pixels + static_cast<ptrdiff_t>(line) * t.pitch);
}

// Draws a cell line whose first picture column is x into window lines
// [first, end).
void DrawCell(const ScalePlan& plan, const ScaleTarget& t, int first, int end, int x, int cellWidth,
              const CellPixels& px)
{
    if (plan.factor == 2) {
        Pixels4 a = __builtin_shufflevector(px.left, px.left, 0, 0, 1, 1);
        Pixels4 b = __builtin_shufflevector(px.left, px.left, 2, 2, 3, 3);
        Pixels4 c = __builtin_shufflevector(px.right, px.right, 0, 0, 1, 1);
        Pixels4 d = __builtin_shufflevector(px.right, px.right, 2, 2, 3, 3);
        for (int y = first; y < end; ++y) {
            uint32_t* out = LineAt(t, y) + 2 * x;
            Store4(out, a);
            Store4(out + 4, b);
            Store4(out + 8, c);
            Store4(out + 12, d);
            if (cellWidth == 9) {
                out[16] = px.ninth;
                out[17] = px.ninth;
            }
        }
        return;
    }
    if (plan.factor == 1) {
        for (int y = first; y < end; ++y) {
            uint32_t* out = LineAt(t, y) + x;
            Store4(out, px.left);
            Store4(out + 4, px.right);
            if (cellWidth == 9) {
                out[8] = px.ninth;
            }
        }
        return;
    }
    // Other factors, and a shrunk window: each picture column's span.
    uint32_t in[12];
    Store4(in, px.left);
    Store4(in + 4, px.right);
    in[8]         = px.ninth;
    int from      = plan.columnStart[static_cast<size_t>(x)];
    int to        = plan.columnStart[static_cast<size_t>(x + cellWidth)];
    uint32_t* top = LineAt(t, first);
    for (int i = 0; i < cellWidth; ++i) {
        std::fill(top + plan.columnStart[static_cast<size_t>(x + i)],
                  top + plan.columnStart[static_cast<size_t>(x + i + 1)], in[i]);
    }
    for (int y = first + 1; y < end; ++y) {
        std::memcpy(LineAt(t, y) + from, top + from,
                    static_cast<size_t>(to - from) * sizeof(uint32_t));
    }
}

}  // namespace

ScalePlan ScalePlanMake(const Placement& p)
{
    ScalePlan plan;
    plan.width       = p.width;
    plan.height      = p.height;
    plan.factor      = p.factor >= 1 && p.width == p.factor * kWidth ? p.factor : 0;
    plan.columnStart = Starts(p.width, kWidth);
    plan.lineStart   = Starts(p.height, kHeight);
    return plan;
}

std::vector<ScaledRect> ScaleCellLines(const ScalePlan& plan, const ScaleTarget& target,
                                       const CellLine* now, const uint32_t* colours, int cellWidth,
                                       ScaledPicture& shown, bool all)
{
    constexpr size_t kCells = static_cast<size_t>(kHeight) * kCellColumns;
    if (shown.lines.size() != kCells) {
        shown.lines.assign(kCells, 0);
        all = true;
    }
    all = all || shown.cellWidth != cellWidth ||
          std::memcmp(shown.colours, colours, sizeof shown.colours) != 0;
    std::memcpy(shown.colours, colours, sizeof shown.colours);
    shown.cellWidth = cellWidth;
    shown.row.resize(static_cast<size_t>(plan.width));
    // 8-dot cells leave this many picture columns black either side.
    const int margin           = (kWidth - kCellColumns * cellWidth) / 2;
    const int leftMarginEnd    = plan.columnStart[static_cast<size_t>(margin)];
    const int rightMarginStart = plan.columnStart[static_cast<size_t>(kWidth - margin)];

    std::vector<ScaledRect> rects;
    for (int y = 0; y < kHeight; ++y) {
        const CellLine* in = now + static_cast<ptrdiff_t>(y) * kCellColumns;
        CellLine* was      = shown.lines.data() + static_cast<ptrdiff_t>(y) * kCellColumns;
        if (!all && std::memcmp(in, was, kCellColumns * sizeof(CellLine)) == 0) {
            continue;
        }
        const int first = plan.lineStart[static_cast<size_t>(y)];
        const int end   = plan.lineStart[static_cast<size_t>(y) + 1];
        int left        = INT_MAX;
        int right       = 0;
        // The changed cells are drawn into the row, hot in the cache, and
        // copied out a run of neighbours at a time: the window's memory,
        // cold after a frame's sleep, takes long runs of stores several
        // times faster than a few pixels here and there. A line with a
        // quarter of its cells changed or more is copied whole.
        ScaleTarget row{reinterpret_cast<uint8_t*>(shown.row.data()), 0};
        int changedCells = 0;
        for (int col = 0; col < kCellColumns && !all; ++col) {
            changedCells += in[col] != was[col] ? 1 : 0;
        }
        const bool wholeLine = all || changedCells * 100 >= kWholeLinePercent * kCellColumns;
        for (int col = 0; col < kCellColumns;) {
            if (!wholeLine && in[col] == was[col]) {
                ++col;
                continue;
            }
            int start = col;
            for (; col < kCellColumns && (wholeLine || in[col] != was[col]); ++col) {
                was[col] = in[col];
                if (first < end) {
                    DrawCell(plan, row, 0, 1, margin + col * cellWidth, cellWidth,
                             Pixelate(in[col], colours));
                }
            }
            if (first == end) {
                continue;  // shrunk: no window line shows this one
            }
            int from = plan.columnStart[static_cast<size_t>(margin + start * cellWidth)];
            int to   = plan.columnStart[static_cast<size_t>(margin + col * cellWidth)];
            for (int line = first; line < end && to > from; ++line) {
                std::memcpy(LineAt(target, line) + from, shown.row.data() + from,
                            static_cast<size_t>(to - from) * sizeof(uint32_t));
            }
            left  = std::min(left, from);
            right = std::max(right, to);
        }
        if (first == end) {
            continue;
        }
        if (all) {
            for (int line = first; line < end && margin > 0; ++line) {
                uint32_t* out = LineAt(target, line);
                std::fill(out, out + leftMarginEnd, kBlack);
                std::fill(out + rightMarginStart, out + plan.width, kBlack);
            }
            left  = 0;
            right = plan.width;
        }
        if (left >= right) {
            continue;  // shrunk so far that the changed cells show nowhere
        }
        if (!rects.empty() && rects.back().bottom == first) {
            ScaledRect& r = rects.back();
            r.left        = std::min(r.left, left);
            r.right       = std::max(r.right, right);
            r.bottom      = end;
        } else {
            rects.push_back({left, first, right, end});
        }
    }
    return rects;
}

}  // namespace host::window
