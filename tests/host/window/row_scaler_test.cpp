#include "host/render/render.h"
#include "host/window/row_scaler.h"

#include <gtest/gtest.h>
#include <vector>

namespace host::window {
namespace {

using render::kHeight;
using render::kWidth;

// The window pixel's picture pixel, as a scaler without tables finds it.
int Under(int at, int size, int picture)
{
    return static_cast<int>((2 * static_cast<int64_t>(at) + 1) * picture / (2 * size));
}

struct Case {
    const char* name;
    int width, height;
    Aspect aspect;
};

const Case kCases[] = {
    {           "factor 1",  720,  400,    Aspect::Square},
    {           "factor 2", 1440,  800,    Aspect::Square},
    {           "factor 3", 2160, 1200,    Aspect::Square},
    {           "factor 5", 3600, 2000,    Aspect::Square},
    {       "4:3 factor 1",  720,  540, Aspect::FourThree},
    {       "4:3 factor 2", 1440, 1080, Aspect::FourThree},
    {   "shrunk, 400 wide",  400,  300,    Aspect::Square},
    {"shrunk to one pixel",    1,    1,    Aspect::Square},
};

TEST(RowScalerTest, EveryWindowPixelShowsThePicturePixelUnderItsCentre)
{
    std::vector<uint32_t> in(kWidth);
    for (int x = 0; x < kWidth; ++x) {
        in[static_cast<size_t>(x)] = 0xFF000000u | static_cast<uint32_t>(x * 7919);
    }
    for (const Case& c : kCases) {
        Placement p    = LayoutPlace(c.width, c.height, c.aspect);
        ScalePlan plan = ScalePlanMake(p);
        std::vector<uint32_t> out(static_cast<size_t>(p.width) + kRowSlack, 0);
        ScaleWidenRow(plan, in.data(), out.data());
        int wrong = 0;
        for (int w = 0; w < p.width; ++w) {
            wrong +=
                out[static_cast<size_t>(w)] != in[static_cast<size_t>(Under(w, p.width, kWidth))]
                    ? 1
                    : 0;
        }
        EXPECT_EQ(wrong, 0) << c.name;
        // Lines: each window line lies in its picture line's span, in order.
        ASSERT_EQ(plan.lineStart.size(), static_cast<size_t>(kHeight) + 1) << c.name;
        EXPECT_EQ(plan.lineStart.front(), 0) << c.name;
        EXPECT_EQ(plan.lineStart.back(), p.height) << c.name;
        for (int y = 0; y < p.height; ++y) {
            int line = Under(y, p.height, kHeight);
            EXPECT_LE(plan.lineStart[static_cast<size_t>(line)], y) << c.name << " line " << y;
            EXPECT_GT(plan.lineStart[static_cast<size_t>(line) + 1], y) << c.name << " line " << y;
        }
    }
}

TEST(RowScalerTest, WholeFactorsWidenEvenly)
{
    const Case& c  = kCases[3];  // factor 5: stores of four run over into the next span
    ScalePlan plan = ScalePlanMake(LayoutPlace(c.width, c.height, c.aspect));
    EXPECT_EQ(plan.factor, 5);
    for (int x = 0; x <= kWidth; ++x) {
        ASSERT_EQ(plan.columnStart[static_cast<size_t>(x)], 5 * x) << x;
    }
    EXPECT_EQ(ScalePlanMake(LayoutPlace(720, 540, Aspect::FourThree)).factor, 1);
    EXPECT_EQ(ScalePlanMake(LayoutPlace(400, 300, Aspect::Square)).factor, 0);
}

TEST(RowScalerTest, OnlyChangedLinesAreDrawnAgain)
{
    std::vector<uint32_t> shown(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    struct Change {
        const char* name;
        std::vector<std::pair<int, int>> pixels;  // line, column set to white
        std::vector<LineRun> runs;
    };
    const Change changes[] = {
        {                       "nothing",                         {},                           {}},
        {"one pixel at the end of line 0",          {{0, kWidth - 1}},                     {{0, 1}}},
        {           "lines 5 and 6 apart",         {{5, 0}, {6, 300}},                     {{5, 7}}},
        {         "two runs and the last", {{1, 1}, {3, 3}, {399, 0}}, {{1, 2}, {3, 4}, {399, 400}}},
    };
    for (const Change& c : changes) {
        std::vector<uint32_t> now = shown;
        for (auto [line, col] : c.pixels) {
            now[static_cast<size_t>(line) * kWidth + static_cast<size_t>(col)] = 0xFFFFFFFFu;
        }
        EXPECT_EQ(ScaleChangedLines(now.data(), shown.data()), c.runs) << c.name;
    }
    EXPECT_EQ(ScaleChangedLines(shown.data(), nullptr), (std::vector<LineRun>{
                                                            {0, kHeight}
    }));
}

}  // namespace
}  // namespace host::window
