#include "ansi/ansi_parser.h"
#include "pc/interrupts.h"
#include "viewer_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

class LoadPictureTest : public ViewerTest {};

// Cells the picture leaves as the mode set blanked them.
std::string Z(size_t n)
{
    return std::string(n, ' ');
}

struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> rows;  // rows 1 on, up to their last character
    uint16_t maxRow;
};

// The formatter's array alignment trips over rows of different shapes.
// clang-format off
const Case cases[] = {
    {"lines", "AB\r\nCD", {"AB", "CD"}, 2},
    {"a final line end adds no row", "AB\r\n", {"AB"}, 1},
    {"an empty file", "", {}, 0},
    {"Ctrl-Z ends the picture", "AB\x1a" "CD\r\nSAUCE00", {"AB"}, 1},
    {"Ctrl-Z after a line end", "AB\r\n\x1aSAUCE00 title", {"AB"}, 1},
    {"Ctrl-Z first", "\x1a" "AB", {}, 0},
    {"form feeds never reach the interpreter", "A\x0c" "B\r\n\x0c" "C", {"AB", "C"}, 2},
    {"a bare LF goes to the interpreter", "AB\nCD", {"AB", Z(2) + "CD"}, 2},
    {"LF then the line end", "AB\n\rCD", {"AB", "", "CD"}, 3},
    {"a second CR goes to the interpreter", "AB\r\rCD", {"AB", "CD"}, 2},
    {"the CR LF of an empty line begins a chunk", "AB\r\n\r\nCD", {"AB", "", "CD"}, 3},
    {"LF alone at the end", "AB\n", {"AB"}, 2},
    {"80 columns then CR LF leave an empty row", std::string(80, 'x') + "\r\nY",
     {std::string(80, 'x'), "", "Y"}, 3},
    {"a chunk keeps 255 characters", std::string(300, 'x') + "\r\nY",
     {std::string(80, 'x'), std::string(80, 'x'), std::string(80, 'x'), std::string(15, 'x'), "Y"},
     5},
    {"a space ends a chunk", std::string(200, 'x') + " " + std::string(99, 'x') + "\r\nY",
     {std::string(80, 'x'), std::string(80, 'x'), std::string(40, 'x') + " " + std::string(39, 'x'),
      std::string(60, 'x'), "Y"}, 5},
    {"an m ends a chunk", std::string(200, 'x') + "m" + std::string(99, 'x') + "\r\nY",
     {std::string(80, 'x'), std::string(80, 'x'), std::string(40, 'x') + "m" + std::string(39, 'x'),
      std::string(60, 'x'), "Y"}, 5},
    {"the viewer's row step is not a highest row", "AB\r\n\x1b[5CX",
     {"AB", Z(5) + "X"}, 2},
    {"an endless line keeps its first 255", std::string(100000, 'x'),
     {std::string(80, 'x'), std::string(80, 'x'), std::string(80, 'x'), std::string(15, 'x')}, 4},
};
// clang-format on

TEST_F(LoadPictureTest, ChunksAndLineEnds)
{
    for (const Case& c : cases) {
        Boot();
        WriteFile("PIC.ANS", c.file);
        ASSERT_EQ(Load("PIC.ANS"), 0) << c.name;
        EXPECT_EQ(AnsiMaxRow, c.maxRow) << c.name;
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(RowText(static_cast<uint16_t>(r + 1)), c.rows[r])
                << c.name << ", row " << r + 1;
        }
        EXPECT_EQ(RowText(static_cast<uint16_t>(c.rows.size() + 1)), "")
            << c.name << ": one row more";
    }
}

TEST_F(LoadPictureTest, ColoursCarryAcrossChunks)
{
    WriteFile("PIC.ANS", "\x1b[1;31mRED \x1b[44mON\r\nBLUE\x1b[0m grey");
    ASSERT_EQ(Load("PIC.ANS"), 0);
    EXPECT_EQ(CellAttr(1, 1), 0x0C);
    EXPECT_EQ(CellAttr(5, 1), 0x1C);
    // The line end's CR never reaches the interpreter: row 2 keeps blue.
    EXPECT_EQ(CellAttr(1, 2), 0x1C);
    EXPECT_EQ(CellChar(5, 2), ' ');
    EXPECT_EQ(CellAttr(6, 2), 0x07);
}

TEST_F(LoadPictureTest, TheRowLimitIsTestedBetweenChunks)
{
    std::string file;
    for (int r = 1; r <= 300; ++r) {
        file += "L" + std::to_string(r) + "\r\n";
    }
    WriteFile("PIC.ANS", file);
    ASSERT_EQ(Load("PIC.ANS"), 0);
    EXPECT_EQ(AnsiMaxRow, 205);
    EXPECT_EQ(RowText(205), "L205");
    EXPECT_EQ(RowText(206), "");
}

TEST_F(LoadPictureTest, LineFeedsPastTheSegmentAreDroppedNotWrapped)
{
    // Row 204 is reached below the limit; one chunk of 250 line feeds then
    // carries the cursor to row 454, beyond the segment's last row (410).
    std::string file;
    for (int r = 1; r <= 203; ++r) {
        file += "A\r\n";
    }
    file += std::string(250, '\n') + "BB\r\nC";
    WriteFile("PIC.ANS", file);
    ASSERT_EQ(Load("PIC.ANS"), 0);
    EXPECT_EQ(AnsiMaxRow, 454);
    int written         = 0;
    const uint8_t* text = pc::MemColourText();
    for (int i = 0; i < 0x10000; i += 2) {
        if (text[i] != 0 && text[i] != ' ') {
            ++written;
            EXPECT_EQ(text[i], 'A') << "offset " << i;
        }
    }
    EXPECT_EQ(written, 203);
    EXPECT_EQ(RowText(1), "A");
}

TEST_F(LoadPictureTest, EraseDisplayFollowsTheMode)
{
    const std::string file = NumberedRows(60) + "\x1b[2J*";
    struct Mode {
        int16_t mode;
        uint16_t firstKept;
    };
    const Mode modes[] = {
        {kViewMode80x25, 26},
        {kViewMode80x50, 51}
    };
    for (const Mode& m : modes) {
        Boot();
        WriteFile("PIC.ANS", file);
        ASSERT_EQ(Load("PIC.ANS", m.mode), 0);
        EXPECT_EQ(RowText(1), "*") << "mode " << m.mode;
        EXPECT_EQ(RowText(m.firstKept - 1), "") << "mode " << m.mode;
        EXPECT_EQ(RowText(m.firstKept), "row " + std::to_string(m.firstKept)) << "mode " << m.mode;
        EXPECT_EQ(AnsiMaxRow, 60) << "mode " << m.mode;
    }
}

TEST_F(LoadPictureTest, AFileThatCannotBeOpenedLoadsNothing)
{
    ASSERT_EQ(Load("NOPE.ANS"), 0);
    EXPECT_EQ(AnsiMaxRow, 0);
    EXPECT_TRUE(TextSegmentIsUntouched());
}

// Any byte sequence is a picture: loading ends, the cursor stays sane and
// the height stays within what one chunk past row 204 can reach.
TEST_F(LoadPictureTest, RandomBytesLoadWithinBounds)
{
    std::mt19937 random(20261223);
    // Bytes that drive the parser and the row counter, and any byte at all.
    const std::string alphabet = "\x1b\x1b\x1b[[[;;0123456789?HfABCDJKmsu\r\n\n\n\t\b\x0c\x0b x";
    constexpr int kFiles       = 120;
    for (int i = 0; i < kFiles; ++i) {
        size_t length = std::uniform_int_distribution<size_t>(0, 6000)(random);
        std::string bytes;
        for (size_t j = 0; j < length; ++j) {
            bool any = std::uniform_int_distribution<int>(0, 3)(random) == 0;
            char c   = any ? static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random))
                           : alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() -
                                                                                 1)(random)];
            // Bells cost 75 ms each and have a test of their own; Ctrl-Z ends
            // a picture, so it stays rare enough for most files to run long.
            if (c == '\a' || (c == '\x1a' && j < length / 2)) {
                c = 'x';
            }
            bytes += c;
            if (std::uniform_int_distribution<int>(0, 400)(random) == 0) {
                // A run of bare line feeds, which can carry a chunk past the segment.
                bytes += std::string(std::uniform_int_distribution<size_t>(100, 255)(random), '\n');
            }
        }
        WriteFile("R" + std::to_string(i) + ".ANS", bytes);
    }
    std::vector<uint16_t> heights, cols;
    ASSERT_EQ(Run([&] {
                  StartModules();
                  for (int i = 0; i < kFiles; ++i) {
                      LoadInMode("R" + std::to_string(i) + ".ANS", i % 2 == 0 ? 1 : 2);
                      heights.push_back(AnsiMaxRow);
                      cols.push_back(AnsiCol);
                  }
              }),
              0);
    ASSERT_EQ(heights.size(), static_cast<size_t>(kFiles));
    int pastTheSegment = 0;
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_LE(heights[i], 204 + 256 + 1) << "file " << i;
        EXPECT_LE(cols[i], 80) << "file " << i;
        pastTheSegment += heights[i] > 410 ? 1 : 0;
    }
    EXPECT_GT(pastTheSegment, 0) << "the inputs should reach beyond row 410 too";
}

// An endless file is read only to the byte limit: the DOS file position
// after loading counts what the loader took, at most one 128-byte buffer
// more. The large files are sparse, so they cost no disk.
TEST_F(LoadPictureTest, AnEndlessFileIsReadOnlyToTheByteLimit)
{
    constexpr uintmax_t kTwoGiB = uintmax_t{2} << 30;
    std::string homing;
    while (homing.size() < kPictureByteLimit + kPictureByteLimit / 2) {
        homing += "\x1b[HAB CD\r\n";
    }
    struct Limited {
        const char* name;
        std::string start;  // the file's first bytes, then zeros to `size`
        uintmax_t size;
        std::string row1;
        uint16_t maxRow;
    };
    const Limited cases[] = {
        {         "2 GiB of zeros, one endless line",       "",       kTwoGiB,      "", 4},
        {              "a line, then 2 GiB of zeros", "AB\r\n",       kTwoGiB,    "AB", 5},
        {"6 MiB of short lines that home the cursor",   homing, homing.size(), "AB CD", 1},
    };
    for (const Limited& c : cases) {
        Boot();
        WriteFile("PIC.ANS", c.start);
        std::filesystem::resize_file(folder + "/PIC.ANS", c.size);
        uint32_t position = 0;
        ASSERT_EQ(Run([&] {
                      StartModules();
                      ClearVideoMemory();
                      TextFile file;
                      TextReset(file, "PIC.ANS");
                      AnsiMaxRow = 0;
                      AnsiGotoXY(1, 1);
                      LoadPicture(file, kViewerRowLimit);
                      pc::Registers r;
                      r.SetAh(0x42);
                      r.SetAl(1);  // from the current position
                      r.bx = file.handle;
                      pc::Interrupt(0x21, r);
                      position = uint32_t{r.dx} << 16 | r.ax;
                      TextClose(file);
                  }),
                  0)
            << c.name;
        EXPECT_LE(position, kPictureByteLimit + 128) << c.name;
        EXPECT_GE(position, kPictureByteLimit - 16) << c.name;
        EXPECT_EQ(AnsiMaxRow, c.maxRow) << c.name;
        // The zero bytes are glyphs of the picture too, drawn as blanks.
        std::string row1 = RowText(1);
        row1.erase(row1.find_last_not_of('\0') + 1);
        EXPECT_EQ(row1, c.row1) << c.name;
    }
}

}  // namespace
