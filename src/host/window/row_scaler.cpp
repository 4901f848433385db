#include "host/window/row_scaler.h"

#include "host/render/render.h"

#include <cstring>

namespace host::window {

namespace {

// Four pixels at once, through the compiler's vectors: SSE2 on x86-64,
// NEON on ARM, plain stores elsewhere.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

Pixels4 Load4(const uint32_t* p)
{
    Pixels4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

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

}  // namespace

ScalePlan ScalePlanMake(const Placement& p)
{
    ScalePlan plan;
    plan.width       = p.width;
    plan.height      = p.height;
    plan.factor      = p.factor >= 1 && p.width == p.factor * render::kWidth ? p.factor : 0;
    plan.columnStart = Starts(p.width, render::kWidth);
    plan.lineStart   = Starts(p.height, render::kHeight);
    return plan;
}

void ScaleWidenRow(const ScalePlan& plan, const uint32_t* in, uint32_t* out)
{
    switch (plan.factor) {
    case 1: std::memcpy(out, in, render::kWidth * sizeof(uint32_t)); return;
    case 2:
        for (int x = 0; x < render::kWidth; x += 4) {
            Pixels4 v = Load4(in + x);
            Store4(out + 2 * x, __builtin_shufflevector(v, v, 0, 0, 1, 1));
            Store4(out + 2 * x + 4, __builtin_shufflevector(v, v, 2, 2, 3, 3));
        }
        return;
    case 0:
        // Shrunk or uneven: each picture column's span, however long.
        for (int x = 0; x < render::kWidth; ++x) {
            for (int w = plan.columnStart[static_cast<size_t>(x)];
                 w < plan.columnStart[static_cast<size_t>(x) + 1]; ++w) {
                out[w] = in[x];
            }
        }
        return;
    default:
        // Whole factors above 2: each pixel's span in stores of four, the
        // next span overwriting what one ran over (the row's slack at the end).
        for (int x = 0; x < render::kWidth; ++x) {
            Pixels4 v      = Pixels4{} + in[x];
            uint32_t* span = out + x * plan.factor;
            for (int k = 0; k < plan.factor; k += 4) {
                Store4(span + k, v);
            }
        }
        return;
    }
}

std::vector<LineRun> ScaleChangedLines(const uint32_t* now, const uint32_t* shown)
{
    std::vector<LineRun> runs;
    constexpr size_t kLineBytes = render::kWidth * sizeof(uint32_t);
    for (int y = 0; y < render::kHeight; ++y) {
        size_t at = static_cast<size_t>(y) * render::kWidth;
        if (shown != nullptr && std::memcmp(now + at, shown + at, kLineBytes) == 0) {
            continue;
        }
        if (!runs.empty() && runs.back().end == y) {
            runs.back().end = y + 1;
        } else {
            runs.push_back({y, y + 1});
        }
    }
    return runs;
}

}  // namespace host::window
