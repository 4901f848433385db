#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "host/render_files/png_writer.h"
#include "viewer_fixture.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A tall picture of our own: a night over mountains and a lake, the
// ground below it, and a label every ten rows so that a screen shows where
// it is. 100 rows of 79 columns, drawn as ANSI with colour sequences only
// where the colour changes.
constexpr int kRows = 100;
constexpr int kCols = 79;

struct Cell {
    uint8_t ch   = ' ';
    uint8_t attr = 0x07;
};
using Canvas = std::array<std::array<Cell, kCols>, kRows>;

void Put(Canvas& c, int row, int col, uint8_t ch, uint8_t attr)
{
    if (row >= 1 && row <= kRows && col >= 1 && col <= kCols) {
        c[row - 1][col - 1] = {ch, attr};
    }
}

void Text(Canvas& c, int row, int col, const std::string& s, uint8_t attr)
{
    for (size_t i = 0; i < s.size(); ++i) {
        Put(c, row, col + static_cast<int>(i), static_cast<uint8_t>(s[i]), attr);
    }
}

// Five-row block letters.
const char* const kLetters[][5] = {
    {" ### ", "#   #", "#   #", "#  ##", " ####"}, // Q
    {"#   #", "#   #", "#   #", "#   #", " ### "}, // U
    {"#####", "  #  ", "  #  ", "  #  ", "#####"}, // I
    {"#### ", "#   #", "#### ", "#   #", "#### "}, // B
    {"#   #", "#   #", "#   #", " # # ", "  #  "}, // V
    {"#####", "#    ", "#### ", "#    ", "#####"}, // E
    {"#   #", "#   #", "# # #", "## ##", "#   #"}, // W
};

Canvas DrawPicture()
{
    Canvas c;
    uint32_t seed = 1996;
    auto random   = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    // The sky: black to blue through the shade characters, with stars.
    for (int row = 1; row <= 46; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            uint8_t ch   = ' ';
            uint8_t attr = 0x07;
            if (row >= 34) {
                ch   = ' ';
                attr = 0x10;
            } else if (row >= 16) {
                int band = (row - 16) / 6;  // 0, 1, 2
                ch       = static_cast<uint8_t>(0xB0 + band);
                attr     = 0x01;
            }
            if (random(29) == 0) {
                ch   = random(3) == 0 ? '*' : (random(2) != 0 ? 0xF9 : 0xFA);
                attr = static_cast<uint8_t>((attr & 0x70) | (random(4) == 0 ? 0x0F : 0x07));
            }
            Put(c, row, col, ch, attr);
        }
    }
    // The title, shaded from bright cyan down to blue.
    const int order[]      = {0, 1, 2, 3, 4, 2, 5, 6};  // Q U I B V I E W
    const uint8_t shades[] = {0x0F, 0x0B, 0x0B, 0x03, 0x09};
    for (int line = 0; line < 5; ++line) {
        for (int k = 0; k < 8; ++k) {
            for (int x = 0; x < 5; ++x) {
                if (kLetters[order[k]][line][x] == '#') {
                    Put(c, 4 + line, 17 + k * 6 + x, 0xDB, shades[line]);
                }
            }
            Put(c, 9, 17 + k * 6, 0xDF, 0x08);
        }
    }
    Text(c, 11, 24, "a tall picture to scroll through", 0x03);
    // The moon.
    const char* const moon[] = {" ,db. ", "dMMMMb", "YMMMMP", " `YP' "};
    for (int r = 0; r < 4; ++r) {
        for (int x = 0; moon[r][x] != 0; ++x) {
            if (moon[r][x] != ' ') {
                Put(c, 14 + r, 64 + x, 0xDB, 0x0E);
            }
        }
    }
    // Mountains: a grey ridge with snow far away, a green one near.
    for (int col = 1; col <= kCols; ++col) {
        int far  = 33 - static_cast<int>(6 * std::sin(col / 7.0) + 3 * std::sin(col / 3.1));
        int near = 41 - static_cast<int>(5 * std::sin(col / 11.0 + 2) + 2 * std::sin(col / 2.3));
        for (int row = far; row <= 46; ++row) {
            int depth    = row - far;
            uint8_t ch   = depth == 0 ? 0xDC : (depth < 2 ? 0xDB : 0xB1);
            uint8_t attr = far < 30 && depth < 2 ? 0x0F : (depth < 2 ? 0x07 : 0x78);
            Put(c, row, col, ch, attr);
        }
        for (int row = near; row <= 46; ++row) {
            int depth    = row - near;
            uint8_t ch   = depth == 0 ? 0xDC : (depth < 3 ? 0xDB : (depth < 5 ? 0xB2 : 0xB1));
            uint8_t attr = depth < 3 ? 0x0A : 0x02;
            Put(c, row, col, ch, attr);
        }
    }
    // The lake, calm, with the moon's reflection breaking up downwards.
    for (int row = 47; row <= 60; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            uint8_t ch   = (col * 7 + row * 5) % 13 == 0 ? '~' : ' ';
            uint8_t attr = row < 52 ? 0x1B : 0x13;
            if (col >= 64 && col <= 69 && random(row - 44) < 3) {
                ch   = random(2) != 0 ? 0xCD : '~';
                attr = 0x1E;
            }
            Put(c, row, col, ch, attr);
        }
    }
    // The shore, then earth, clay and rock, with stones.
    for (int col = 1; col <= kCols; ++col) {
        Put(c, 61, col, 0xDF, 0x62);
    }
    for (int row = 62; row <= kRows; ++row) {
        int depth  = row - 62;
        uint8_t bg = depth < 12 ? 0x60 : (depth < 26 ? 0x40 : 0x00);
        for (int col = 1; col <= kCols; ++col) {
            uint8_t ch   = random(5) == 0 ? 0xB0 : ' ';
            uint8_t attr = static_cast<uint8_t>(bg | 0x08);
            if (random(23) == 0) {
                ch   = random(2) != 0 ? 0xFE : 'o';
                attr = static_cast<uint8_t>(bg | 0x07);
            }
            Put(c, row, col, ch, attr);
        }
    }
    Text(c, kRows - 2, 20, " the end: 100 rows, drawn for quibview ", 0x0E);
    // A label every ten rows on the right.
    for (int row = 10; row <= kRows; row += 10) {
        Text(c, row, kCols - 7, " row " + std::to_string(row) + " ", 0x70);
    }
    return c;
}

std::string ToAnsi(const Canvas& c)
{
    // Attribute colour numbers back to the sequence's colour order.
    const int sgr[] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out;
    int current = -1;
    for (const auto& line : c) {
        for (const Cell& cell : line) {
            if (cell.attr != current) {
                current = cell.attr;
                out += "\x1b[0;";
                if ((cell.attr & 0x08) != 0) {
                    out += "1;";
                }
                out += "3" + std::to_string(sgr[cell.attr & 7]) + ";4" +
                       std::to_string(sgr[(cell.attr >> 4) & 7]) + "m";
            }
            out += static_cast<char>(cell.ch);
        }
        out += "\r\n";
    }
    return out;
}

class TallPictureTest : public ViewerTest {};

// The picture loads cell for cell as drawn.
TEST_F(TallPictureTest, LoadsAsDrawn)
{
    Canvas canvas = DrawPicture();
    WriteFile("TALL.ANS", ToAnsi(canvas));
    ASSERT_EQ(Load("TALL.ANS"), 0);
    EXPECT_EQ(AnsiMaxRow, kRows);
    for (int row = 1; row <= kRows; ++row) {
        for (int col = 1; col <= kCols; ++col) {
            const Cell& want = canvas[row - 1][col - 1];
            ASSERT_EQ(CellChar(col, row), want.ch) << "row " << row << " col " << col;
            ASSERT_EQ(CellAttr(col, row), want.attr) << "row " << row << " col " << col;
        }
        EXPECT_TRUE(IsUntouched(80, row)) << "row " << row;
    }
}

// Half-way down the automatic scroll the display shows rows 38 to 63,
// shifted up by half a row. With QUIB_VIEWER_PNG set, that frame is also
// written as a PNG (docs/viewer-half-way.png comes from here).
TEST_F(TallPictureTest, HalfWayDown)
{
    WriteFile("TALL.ANS", ToAnsi(DrawPicture()));
    Boot("wait 4000\nkey Esc");
    constexpr int kHalfWay = (kRows - 25) * 16 / 2;  // 600: row 38, 8 scan lines up
    std::string top, bottom;                         // the first and the 26th row the frame shows
    std::vector<uint32_t> pixels;
    const char* pngPath = std::getenv("QUIB_VIEWER_PNG");
    std::string fontError;
    bool fonts = pngPath != nullptr && host::render::LoadFonts(fontError);
    Host().OnPresent([&](const host::Display& d) {
        shown.push_back({d.startAddress, d.presetRowScan, d.rows});
        if (shown.back().position() != kHalfWay || !top.empty()) {
            return;
        }
        for (int col = 0; col < 80; ++col) {
            top += static_cast<char>(d.textMemory[(d.startAddress + col) * 2]);
            bottom += static_cast<char>(d.textMemory[(d.startAddress + 25 * 80 + col) * 2]);
        }
        if (fonts) {
            pixels.resize(host::render::kWidth * host::render::kHeight);
            host::render::Rasterize(d, pixels.data());
        }
    });
    ASSERT_EQ(View("TALL.ANS", kViewMode80x25, true, false), 0);
    EXPECT_EQ(Display().startAddress, 0);
    ASSERT_FALSE(top.empty()) << "the scroll passed position " << kHalfWay;
    // Rows 38 (its upper half scrolled away) to 63 (its upper half shown).
    Canvas canvas = DrawPicture();
    auto rowText  = [&](int row) {
        std::string s;
        for (const Cell& cell : canvas[row - 1]) {
            s += static_cast<char>(cell.ch);
        }
        return s + " ";  // column 80 keeps the mode set's blank
    };
    EXPECT_EQ(top, rowText(38));
    EXPECT_EQ(bottom, rowText(63));
    if (pngPath != nullptr) {
        ASSERT_TRUE(fonts) << fontError;
        std::string error;
        ASSERT_TRUE(host::render::WritePng(pngPath, pixels.data(), host::render::kWidth,
                                           host::render::kHeight, error))
            << error;
    }
}

}  // namespace
