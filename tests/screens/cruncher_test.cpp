// The art sources' reader and the cruncher (tools/cruncher), which the build
// runs on every picture.
#include "cruncher/ans_grid.h"
#include "cruncher/crunch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using art::Cell;
using art::Grid;

std::vector<uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

// An attribute holds the foreground in its low four bits, the background in bits 4 to 6 and blink
// in bit 7. ANSI numbers colours differently: 44 is blue, VGA colour 1, so bright yellow on blue
// is 1Eh. Reverse turns 2Ch into 42h by dropping the bright bit and swapping the two colours.
TEST(AnsGrid, ReadsRowsAndColours)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::vector<Cell>> rows;
    };
    const std::string full(80, 'x');
    const std::vector<Cell> fullRow(80, Cell{'x', 0x07});
    // clang-format off
    const Case cases[] = {
        {"plain text starts light grey", "AB\r\n", {{{'A', 0x07}, {'B', 0x07}}}},
        {"bright yellow on blue", "\x1b[1;33;44ma", {{{'a', 0x1E}}}},
        {"reset, then blink", "\x1b[1;31m\x1b[0;5ma", {{{'a', 0x87}}}},
        {"reverse clears bright and swaps", "\x1b[1;31;42m\x1b[7ma", {{{'a', 0x42}}}},
        {"cursor forward writes blanks", "\x1b[1;36m\x1b[2Ca",
         {{{' ', 0x07}, {' ', 0x07}, {'a', 0x0B}}}},
        {"a full row ends itself; a line end after it leaves an empty row", full + "\r\ny",
         {fullRow, {}, {{'y', 0x07}}}},
        {"a full row followed directly by the next", full + "y", {fullRow, {{'y', 0x07}}}},
        {"control codes are characters", "\x11\x10", {{{0x11, 0x07}, {0x10, 0x07}}}},
        {"Ctrl-Z ends the picture", "a\r\n\x1a" "SAUCE00", {{{'a', 0x07}}}},
        {"an empty row between two", "a\r\n\r\nb", {{{'a', 0x07}}, {}, {{'b', 0x07}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Grid grid;
        std::string error;
        ASSERT_TRUE(art::ParseAns(Bytes(c.source), grid, error)) << c.name << ": " << error;
        EXPECT_EQ(grid.rows, c.rows) << c.name;
    }
}

// After 70 letters the cursor is in column 70, counted from 0. Moving 99 on stops at 79, so the y
// fills the last cell and does not wrap.
TEST(AnsGrid, CursorForwardStopsAtColumnEighty)
{
    Grid grid;
    std::string error;
    ASSERT_TRUE(art::ParseAns(Bytes(std::string(70, 'x') + "\x1b[99Cy"), grid, error)) << error;
    ASSERT_EQ(grid.rows.size(), 1u);  // column 80 written: the row ended there
    EXPECT_EQ(grid.rows[0].size(), 80u);
    EXPECT_EQ(grid.rows[0][79], (Cell{'y', 0x07}));
}

TEST(AnsGrid, RejectsWhatOurArtNeverUses)
{
    // In order: a clear-screen command, a colour code outside the accepted set, an escape without
    // its bracket, and a sequence cut short. The third is spelled in octal because "\x1ba" would
    // read the a as another hex digit.
    const char* const sources[] = {"a\r\n\x1b[2J", "\x1b[38m", "\033a", "\x1b[1;3"};
    for (const char* source : sources) {
        Grid grid;
        std::string error;
        EXPECT_FALSE(art::ParseAns(Bytes(source), grid, error)) << source;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

// In the expected streams 00h to 0Fh set the foreground, 10h to 17h the background, 18h starts a
// new row and 1Bh toggles blink. 19h n is n + 1 spaces, and 1Ah n c is n + 1 times c. Colour
// starts as black on black. The 300 spaces split into FFh (256) and 2Bh (44).
TEST(Crunch, ShortestCommandsForEachRun)
{
    struct Case {
        const char* name;
        std::vector<std::vector<Cell>> rows;
        std::vector<uint8_t> stream;
    };
    const Cell a{'A', 0x07};
    const Cell space{' ', 0x07};
    // clang-format off
    const Case cases[] = {
        {"one space is a literal", {{space}}, {0x07, ' '}},
        {"two spaces are a run", {{space, space}}, {0x07, 0x19, 0x01}},
        {"three letters stay literals", {{a, a, a}}, {0x07, 'A', 'A', 'A'}},
        {"four letters are a run", {{a, a, a, a}}, {0x07, 0x1A, 0x03, 'A'}},
        {"a control code always goes through 1A", {{{0x10, 0x02}}}, {0x02, 0x1A, 0x00, 0x10}},
        {"black on black needs no colour command", {{{'z', 0x00}}}, {'z'}},
        {"only the parts that change", {{{'a', 0x1E}, {'b', 0x1F}, {'c', 0x4F}, {'d', 0xCF}}},
         {0x11, 0x0E, 'a', 0x0F, 'b', 0x14, 'c', 0x1B, 'd'}},
        {"rows are joined by new lines; empty rows stay, trailing ones go",
         {{a}, {}, {a}, {}, {}}, {0x07, 'A', 0x18, 0x18, 'A'}},
        {"runs longer than 256 cells are split", {std::vector<Cell>(300, space)},
         {0x07, 0x19, 0xFF, 0x19, 0x2B}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Grid grid{c.rows};
        EXPECT_EQ(art::Crunch(grid), c.stream) << c.name;
    }
}

}  // namespace
