/*
 * Checks where LayoutPlace puts the picture in windows of many sizes: each table row gives a
 * window and a shape, and the loop compares the placement field by field. At factor 1 the picture
 * is 720x400 for the square aspect and 720x540 for 4:3.
 */
#include "host/window/window_layout.h"

#include <gtest/gtest.h>

namespace host::window {
namespace {

struct Case {
    const char* name;
    int windowWidth, windowHeight;
    Aspect aspect;
    // In the order x, y, width, height, factor; factor 0 means that not even one whole picture
    // fits.
    Placement expected;
};

TEST(WindowLayoutTest, TheLargestWholeFactorThatFitsCentred)
{
    const Aspect sq        = Aspect::Square;
    const Aspect fourThree = Aspect::FourThree;
    // 4000x1199 holds five widths but only two heights of 720x400, so the factor is 2, x is (4000
    // - 1440) / 2 = 1280 and y is 399 / 2, cut to 199. In 360x400 the width decides: 360x200, with
    // y at 100.
    const Case cases[]     = {
            {                "exactly one",  720,  400,        sq,       {0, 0, 720, 400, 1}},
            {          "one, with borders", 1000,  700,        sq,   {140, 150, 720, 400, 1}},
            {                        "two", 1440,  800,        sq,      {0, 0, 1440, 800, 2}},
            {              "width decides", 2000, 2000,        sq,  {280, 600, 1440, 800, 2}},
            {             "height decides", 4000, 1199,        sq, {1280, 199, 1440, 800, 2}},
            {                    "full HD", 1920, 1080,        sq,  {240, 140, 1440, 800, 2}},
            {                         "4K", 3840, 2160,        sq,  {120, 80, 3600, 2000, 5}},
            {                    "4:3 one",  720,  540, fourThree,       {0, 0, 720, 540, 1}},
            {                "4:3 full HD", 1920, 1080, fourThree,   {240, 0, 1440, 1080, 2}},
            {        "4:3 a square window", 1000, 1000, fourThree,   {140, 230, 720, 540, 1}},
            {"smaller: shrunk, shape kept",  360,  400,        sq,     {0, 100, 360, 200, 0}},
            {           "smaller and wide", 1000,  300,        sq,     {230, 0, 540, 300, 0}},
            {                "4:3 smaller",  360,  540, fourThree,     {0, 135, 360, 270, 0}},
            {        "a degenerate window",    0,    0,        sq,           {0, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        Placement p = LayoutPlace(c.windowWidth, c.windowHeight, c.aspect);
        EXPECT_EQ(p.factor, c.expected.factor) << c.name;
        EXPECT_EQ(p.width, c.expected.width) << c.name;
        EXPECT_EQ(p.height, c.expected.height) << c.name;
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
}

}  // namespace
}  // namespace host::window
