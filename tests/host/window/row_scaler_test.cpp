/*
 * Checks the scaler that draws the text picture into a window of another size, by comparing its
 * pixels with a slow and simple reference. A Screen supplies a display, Window::Draw rasterises it
 * into cell lines and scales them, and Picture renders the same display at its own size for Wrong
 * to compare, pixel by pixel, through Under. A Window keeps its pixels and the record of what they
 * show between draws. The first draw must therefore be a whole one; later ones may repaint just
 * the differences and report them as bands.
 */
#include "host/render/render.h"
#include "host/window/row_scaler.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace host::window {
namespace {

using render::CellLine;
using render::kCellColumns;
using render::kHeight;
using render::kWidth;

// One entry for each column on each scan line, not for each text row: changes are found line by
// line.
constexpr size_t kCells = static_cast<size_t>(kHeight) * kCellColumns;

// The window pixel's picture pixel, as a scaler without tables finds it.
int Under(int at, int size, int picture)
{
    return static_cast<int>((2 * static_cast<int64_t>(at) + 1) * picture / (2 * size));
}

struct Case {
    const char* name;
    // The window offered to LayoutPlace. The picture's real size is the placement's, which the
    // loops below use.
    int width, height;
    Aspect aspect;
};

const Case kCases[] = {
    {           "factor 1",  720,  400,    Aspect::Square},
    {           "factor 2", 1440,  800,    Aspect::Square},
    {           "factor 3", 2160, 1200,    Aspect::Square},
    {       "4:3 factor 1",  720,  540, Aspect::FourThree},
    {       "4:3 factor 2", 1440, 1080, Aspect::FourThree},
    {   "shrunk, 400 wide",  400,  300,    Aspect::Square},
    {"shrunk to one pixel",    1,    1,    Aspect::Square},
};

// A display over buffers of its own: every glyph in many colours, the
// line-drawing characters (whose ninth column repeats) among them, a
// palette of distinct colours and the cursor shown.
struct Screen {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
    std::array<uint8_t, 16> palette{};
    std::array<uint8_t, 768> dac{};
    Display d;

    Screen()
    {
        for (int i = 0; i < 16; ++i) {
            // The palette maps each attribute colour to the DAC entry of the same number, so the
            // first 16 entries are all that need filling.
            palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
            for (int k = 0; k < 3; ++k) {
                // The mask keeps to the DAC's six bits. As 13 is odd, the 16 first components all
                // differ: colour 5 gives 65 & 3Fh = 1.
                dac[static_cast<size_t>(i * 3 + k)] =
                    static_cast<uint8_t>((i * 13 + k * 29) & 0x3F);
            }
        }
        for (size_t i = 0; i < memory.size(); i += 2) {
            // i / 2 is the cell and i / 160 its row of 80, which shifts the pattern from row to
            // row. Cell 81 gets 81 * 7 + 1 = 568, stored as 56.
            memory[i]     = static_cast<uint8_t>(i / 2 * 7 + i / 160);
            memory[i + 1] = static_cast<uint8_t>(i / 2 * 11 + 3);
        }
        // These pointers lead into this object's own buffers, so a Screen is used in place and
        // passed by reference; a copy's display would still read the original.
        d.textMemory       = memory.data();
        d.attributePalette = palette.data();
        d.dac              = dac.data();
        d.cursorEnabled    = true;
        d.cursorStart      = 3;
        d.cursorEnd        = 12;
        d.cursorAddress    = 5 * 80 + 17;
        d.blinkEnabled     = false;
    }
};

// The window's pixels: the placed picture alone, one line `width` pixels.
struct Window {
    // Must stay declared ahead of plan and pixels: members are initialised in this order, and both
    // are built from it.
    Placement placed;
    ScalePlan plan;
    std::vector<uint32_t> pixels;
    ScaledPicture shown;

    // The odd fill makes a pixel that the scaler never wrote differ from the picture, so Wrong
    // counts it.
    explicit Window(const Case& c)
        : placed(LayoutPlace(c.width, c.height, c.aspect)), plan(ScalePlanMake(placed)),
          pixels(static_cast<size_t>(placed.width) * static_cast<size_t>(placed.height),
                 0x12345678u)
    {
    }
    // With `all` false this relies on `shown` matching `pixels` from the draw before. The cell
    // width passed on is in dots: 720 / 80 = 9, or 640 / 80 = 8.
    std::vector<ScaledRect> Draw(const Display& d, bool all)
    {
        std::vector<CellLine> lines(kCells);
        uint32_t colours[16];
        render::RasterizeCellLines(d, lines.data(), colours);
        ScaleTarget target{reinterpret_cast<uint8_t*>(pixels.data()),
                           placed.width * static_cast<int>(sizeof(uint32_t))};
        return ScaleCellLines(plan, target, lines.data(), colours,
                              render::RasterWidth(d) / kCellColumns, shown, all);
    }
};

// The rasteriser's picture, 8-dot cells centred on black as the window shows them.
std::vector<uint32_t> Picture(const Display& d)
{
    std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    // A picture of 8-dot cells is 640 wide, so it starts 40 pixels in and leaves 40 black on
    // either side, while the line pitch stays kWidth.
    render::Rasterize(d, picture.data() + (kWidth - render::RasterWidth(d)) / 2, kWidth);
    return picture;
}

// Window pixels that do not show the picture pixel under their centre.
int Wrong(const Window& w, const std::vector<uint32_t>& picture)
{
    int wrong = 0;
    for (int y = 0; y < w.placed.height; ++y) {
        for (int x = 0; x < w.placed.width; ++x) {
            size_t at = static_cast<size_t>(y) * static_cast<size_t>(w.placed.width) +
                        static_cast<size_t>(x);
            size_t under = static_cast<size_t>(Under(y, w.placed.height, kHeight)) * kWidth +
                           static_cast<size_t>(Under(x, w.placed.width, kWidth));
            wrong += w.pixels[at] != picture[under] ? 1 : 0;
        }
    }
    return wrong;
}

TEST(RowScalerTest, EveryWindowPixelShowsThePicturePixelUnderItsCentre)
{
    for (const Case& c : kCases) {
        for (int dots : {9, 8}) {
            Screen s;
            s.d.dotWidth = static_cast<uint8_t>(dots);
            Window w(c);
            w.Draw(s.d, true);
            EXPECT_EQ(Wrong(w, Picture(s.d)), 0) << c.name << ", " << dots << "-dot cells";
        }
        // Lines: each window line lies in its picture line's span, in order.
        ScalePlan plan = ScalePlanMake(LayoutPlace(c.width, c.height, c.aspect));
        // One entry more than there are lines, so that line y ends where entry y + 1 begins. It is
        // an ASSERT because front and back need a table that is not empty.
        ASSERT_EQ(plan.lineStart.size(), static_cast<size_t>(kHeight) + 1) << c.name;
        EXPECT_EQ(plan.lineStart.front(), 0) << c.name;
        EXPECT_EQ(plan.lineStart.back(), plan.height) << c.name;
    }
}

TEST(RowScalerTest, WholeFactorsWidenEvenly)
{
    ScalePlan plan = ScalePlanMake(LayoutPlace(3600, 2000, Aspect::Square));
    EXPECT_EQ(plan.factor, 5);
    for (int x = 0; x <= kWidth; ++x) {
        // Runs to kWidth itself: the extra entry, 5 * 720 = 3600, closes the last column.
        ASSERT_EQ(plan.columnStart[static_cast<size_t>(x)], 5 * x) << x;
    }
    // The factor speaks of the width alone: 720 is the picture's own width, though 540 lines are
    // no whole multiple of 400. Below that width it is 0.
    EXPECT_EQ(ScalePlanMake(LayoutPlace(720, 540, Aspect::FourThree)).factor, 1);
    EXPECT_EQ(ScalePlanMake(LayoutPlace(400, 300, Aspect::Square)).factor, 0);
}

// A frame drawn over the one before, only where cell lines changed, shows
// what a frame drawn whole shows, and every pixel it changed lies in the
// bands it gives.
TEST(RowScalerTest, ChangedCellsAloneBringTheNextPicture)
{
    struct Change {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and reach the
        // screen through their argument.
        void (*apply)(Screen&);
    };
    const Change changes[] = {
        {"scrolled a scan line",[](Screen& s) { s.d.presetRowScan = 1; }                                },
        {      "scrolled a row",                [](Screen& s) { s.d.startAddress = 80; }},
        {   "the cursor blinks",                       [](Screen& s) { s.d.frames = 8; }},
        {    "characters blink",
         [](Screen& s) {
         s.d.blinkEnabled = true;
         s.d.frames       = 16;
         }                                                                              },
        {    "one cell changed", [](Screen& s) { s.memory[2 * (24 * 80 + 79)] ^= 0xFF; }},
        { "a colour in the DAC",                 [](Screen& s) { s.dac[3 * 4] ^= 0x3F; }},
        {         "8-dot cells",                     [](Screen& s) { s.d.dotWidth = 8; }},
    };
    for (const Case& c : kCases) {
        for (const Change& change : changes) {
            std::string name = std::string(c.name) + ", " + change.name;
            Screen s;
            Window w(c);
            w.Draw(s.d, true);
            std::vector<uint32_t> before = w.pixels;
            change.apply(s);
            std::vector<ScaledRect> bands = w.Draw(s.d, false);
            EXPECT_EQ(Wrong(w, Picture(s.d)), 0) << name;
            std::vector<bool> inBand(w.pixels.size(), false);
            for (const ScaledRect& r : bands) {
                // Has to stop the test on failure, because these bounds index inBand just below.
                ASSERT_TRUE(r.left < r.right && r.top < r.bottom && r.left >= 0 && r.top >= 0 &&
                            r.right <= w.placed.width && r.bottom <= w.placed.height)
                    << name;
                for (int y = r.top; y < r.bottom; ++y) {
                    for (int x = r.left; x < r.right; ++x) {
                        inBand[static_cast<size_t>(y * w.placed.width + x)] = true;
                    }
                }
            }
            int outside = 0;
            for (size_t i = 0; i < w.pixels.size(); ++i) {
                // Counts pixels that changed outside the bands, which the window would never be
                // sent. A band may well contain unchanged pixels; that is not an error here.
                outside += w.pixels[i] != before[i] && !inBand[i] ? 1 : 0;
            }
            EXPECT_EQ(outside, 0) << name;
        }
    }
}

// The bands: one a run of changed picture lines, as wide as its changed
// cells; unchanged lines are neither drawn nor sent.
TEST(RowScalerTest, BandsCoverTheChangedCells)
{
    struct Change {
        const char* name;
        std::vector<std::pair<int, int>> cells;  // line, column changed
        std::vector<ScaledRect> bands;           // at factor 2
    };
    const Change changes[] = {
        {                        "nothing",{},                      {}                                                             },
        {"the last cell of the first line",        {{0, 79}},                      {{1422, 0, 1440, 2}}},
        { "lines 5 and 6, columns 0 and 2", {{5, 0}, {6, 2}},                         {{0, 10, 54, 14}}},
        {          "two runs and the last",
         {{1, 1}, {3, 3}, {399, 0}},
         {{18, 2, 36, 4}, {54, 6, 72, 8}, {0, 798, 18, 800}}                                           },
    };
    const Placement placed = LayoutPlace(1440, 800, Aspect::Square);
    const ScalePlan plan   = ScalePlanMake(placed);
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x111111);
    }
    for (const Change& c : changes) {
        std::vector<uint32_t> pixels(static_cast<size_t>(placed.width) * placed.height);
        ScaleTarget target{reinterpret_cast<uint8_t*>(pixels.data()),
                           placed.width * static_cast<int>(sizeof(uint32_t))};
        std::vector<CellLine> now(kCells, 0x00F000FFu);
        ScaledPicture shown;
        // Draws everything once so that `shown` holds the starting picture; its bands are not of
        // interest.
        ScaleCellLines(plan, target, now.data(), colours, 9, shown, true);
        for (auto [line, col] : c.cells) {
            now[static_cast<size_t>(line) * kCellColumns + static_cast<size_t>(col)] = 0x00100000u;
        }
        EXPECT_EQ(ScaleCellLines(plan, target, now.data(), colours, 9, shown, false), c.bands)
            << c.name;
        // The record must follow the draw, or the next comparison would be made against an
        // outdated picture.
        EXPECT_EQ(shown.lines, now) << c.name;
    }
}

}  // namespace
}  // namespace host::window
