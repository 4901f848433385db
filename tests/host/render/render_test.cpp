/*
 * Draws hand-built text screens into memory and compares the pixels with the loaded font's bits
 * and a fixed colour table, then writes PNG files and reads them back. The fonts are loaded once
 * before the drawing tests, and each of those tests gets a fresh screen: it stores cells, changes
 * the display settings, draws, and looks at the pixels. Expected colours come straight from the
 * table, which checks the path through palette and DAC that the drawing takes. The PNG tests use a
 * temporary folder that is made before each test and removed after it.
 */
#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "host/render_files/png_writer.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

namespace host::render {
namespace {

namespace fs = std::filesystem;

// The power-on text palette: attribute registers 0-5, 14h, 7, 38h-3Fh and
// the DAC colours they point at.
constexpr uint8_t kPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr uint8_t kRgb[16][3]  = {
     { 0,  0,  0},
     { 0,  0, 42},
     { 0, 42,  0},
     { 0, 42, 42},
     {42,  0,  0},
     {42,  0, 42},
     {42, 21,  0},
     {42, 42, 42},
     {21, 21, 21},
     {21, 21, 63},
     {21, 63, 21},
     {21, 63, 63},
     {63, 21, 21},
     {63, 21, 63},
     {63, 63, 21},
     {63, 63, 63}
};

// Widens six-bit DAC levels to eight bits by repeating the top two bits at the bottom, so that 0
// stays 0 and 63 becomes 255: 21 gives 84 | 1 = 85 and 42 gives 168 | 2 = 170. Levels must be 0 to
// 63, as nothing is masked here.
uint32_t Argb(int r6, int g6, int b6)
{
    auto e = [](int v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
    return 0xFF000000 | (e(r6) << 16) | (e(g6) << 8) | e(b6);
}

uint32_t Colour(int index)
{
    return Argb(kRgb[index][0], kRgb[index][1], kRgb[index][2]);
}

// A display over buffers of its own, blank (spaces on 07h), cursor off.
struct Screen {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
    std::array<uint8_t, 16> palette{};
    std::array<uint8_t, 768> dac{};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
    // Holds pointers into the members above, set by the constructor. A copied Screen would still
    // draw from the first one's memory, so the object has to stay where it was built.
    Display d;

    Screen()
    {
        for (int i = 0; i < 16; i++) {
            palette[i] = kPalette[i];
            for (int k = 0; k < 3; k++) {
                // The DAC is filled at the entry the palette register names, not at the colour
                // number: colour 6 has register 14h, so its 42, 21, 0 goes to bytes 60-62.
                dac[kPalette[i] * 3 + k] = kRgb[i][k];
            }
        }
        for (size_t i = 0; i < memory.size(); i += 2) {
            memory[i]     = ' ';
            memory[i + 1] = 0x07;
        }
        d.textMemory       = memory.data();
        d.attributePalette = palette.data();
        d.dac              = dac.data();
    }
    // The cell counts from the start of text memory, not from the start address, and must be below
    // 32768.
    void Put(int cell, uint8_t c, uint8_t attr)
    {
        memory[2 * cell]     = c;
        memory[2 * cell + 1] = attr;
    }
    void Draw()
    {
        Rasterize(d, pixels.data());
    }
    // Steps by kWidth, so it fits lines of 9-dot characters; the 8-dot test brings its own lookup.
    uint32_t At(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * kWidth + x];
    }
    int Height() const
    {
        return d.charHeight == 8 ? 8 : 16;
    }
    // True when the cell at screen row/column shows glyph line `line` of c in
    // fg on bg, for screen lines y0 onwards, by the font's own bits.
    ::testing::AssertionResult ShowsLine(int row, int col, int y, uint8_t c, int line, uint32_t fg,
                                         uint32_t bg) const
    {
        uint8_t bits = LoadedFont(Height()).glyphs[c][line];
        for (int i = 0; i < 9; i++) {
            // Bit 7 is the leftmost pixel. Pixel 8 has no bit of its own: for C0h-DFh it repeats
            // bit 0, so a row of FFh lights nine pixels, while for other characters it is
            // background.
            bool lit = i < 8 ? (bits & (0x80 >> i)) != 0 : (c >= 0xC0 && c <= 0xDF && (bits & 1));
            uint32_t want = lit ? fg : bg;
            uint32_t got  = At(col * 9 + i, y);
            if (got != want) {
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << col << " screen line " << y << " pixel " << i
                       << ": got " << std::hex << got << " want " << want;
            }
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult ShowsCell(int row, int col, uint8_t c, uint32_t fg,
                                         uint32_t bg) const
    {
        for (int line = 0; line < Height(); line++) {
            auto r = ShowsLine(row, col, row * Height() + line, c, line, fg, bg);
            if (!r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }
};

class Rasterizer : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(LoadFonts(error)) << error;
    }
    Screen s;
};

TEST_F(Rasterizer, NinthColumnRepeatsOnlyForLineDrawingCharacters)
{
    // Every character on one screen: the ninth column repeats the eighth for
    // C0h-DFh and is background for the rest, even where the eighth is lit.
    const uint32_t fg = Colour(15);
    const uint32_t bg = Colour(1);
    // Counts rows outside C0h-DFh whose eighth pixel is lit. If there were none, a rasteriser that
    // repeated the eighth column for every character would pass the loop below as well.
    int litOutside    = 0;
    for (int c = 0; c < 256; c++) {
        s.Put(c, static_cast<uint8_t>(c), 0x1F);
    }
    s.Draw();
    for (int c = 0; c < 256; c++) {
        int row = c / 80;
        int col = c % 80;
        for (int line = 0; line < 16; line++) {
            int y           = row * 16 + line;
            uint32_t eighth = s.At(col * 9 + 7, y);
            uint32_t ninth  = s.At(col * 9 + 8, y);
            bool repeats    = c >= 0xC0 && c <= 0xDF;
            EXPECT_EQ(ninth, repeats ? eighth : bg) << "char " << c << " line " << line;
            litOutside += !repeats && eighth == fg;
        }
        EXPECT_TRUE(s.ShowsCell(row, col, static_cast<uint8_t>(c), fg, bg)) << "char " << c;
    }
    EXPECT_GT(litOutside, 0) << "no character outside C0h-DFh lights its eighth column";
    // The pair the rule exists for: a line joins across cells, a letter does not.
    int lineRow = 0;
    // Finds the first solid row of C4h, where the eighth pixel is sure to be lit; the search
    // depends on the 8x16 font having such a row.
    while (LoadedFont(16).glyphs[0xC4][lineRow] != 0xFF) {
        lineRow++;
    }
    s.Put(0, 0xC4, 0x1F);
    s.Put(1, 0x41, 0x1F);
    s.Draw();
    EXPECT_EQ(s.At(8, lineRow), fg);
    for (int y = 0; y < 16; y++) {
        EXPECT_EQ(s.At(9 + 8, y), bg) << "41h line " << y;
    }
}

TEST_F(Rasterizer, StartAddressWrapsInsideTheTextSegment)
{
    struct Case {
        uint16_t start;
        const char* name;
    };
    const Case cases[] = {
        {0x7FF0, "16 cells before the end"},
        {0xFFF0,        "beyond 32K cells"}
    };
    // The last cell of the segment and the first, side by side on screen.
    s.Put(0x7FFF, 'Z', 0x0E);
    s.Put(0x0000, 'A', 0x0A);
    s.Put(0x0001, 'B', 0x0B);
    for (const Case& c : cases) {
        // From 7FF0h, column 15 is cell 7FFFh and column 16 would be 8000h, which wraps to 0. From
        // FFF0h, column 15 is FFFFh, which wraps to 7FFFh, so both starts must show the same three
        // cells.
        s.d.startAddress = c.start;
        s.Draw();
        EXPECT_TRUE(s.ShowsCell(0, 15, 'Z', Colour(14), Colour(0))) << c.name;
        EXPECT_TRUE(s.ShowsCell(0, 16, 'A', Colour(10), Colour(0))) << c.name;
        EXPECT_TRUE(s.ShowsCell(0, 17, 'B', Colour(11), Colour(0))) << c.name;
    }
}

TEST_F(Rasterizer, PresetRowScanShiftsTheScreenUp)
{
    for (int row = 0; row < 27; row++) {
        s.Put(row * 80, static_cast<uint8_t>('A' + row), 0x0F);
    }
    s.d.startAddress  = 80;  // rows from 'B' on
    s.d.presetRowScan = 5;
    s.Draw();
    // Screen line y shows line (y + 5) of its row: the top 5 lines of 'B' are
    // gone and the 26th row's first 5 lines fill the bottom.
    for (int y = 0; y < kHeight; y++) {
        int v     = y + 5;
        uint8_t c = static_cast<uint8_t>('B' + v / 16);
        EXPECT_TRUE(s.ShowsLine(v / 16, 0, y, c, v % 16, Colour(15), Colour(0))) << "line " << y;
    }
}

TEST_F(Rasterizer, ColoursGoThroughAttributePaletteAndDac)
{
    s.Put(0, 0xDB, 0x01);  // full block in colour 1
    s.Draw();
    EXPECT_EQ(s.At(0, 0), Colour(1));

    struct Case {
        const char* name;
        uint8_t r, g, b;  // six-bit DAC values
        uint32_t argb;
    };
    const Case cases[] = {
        {           "black",    0,    0,    0, 0xFF000000},
        {           "white",   63,   63,   63, 0xFFFFFFFF},
        {             "mid",   32,   16,    1, 0xFF824104},
        {          "thirds",   21,   42,   63, 0xFF55AAFF},
        {"top bits ignored", 0xFF, 0x40, 0x7F, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        // Colour 1 uses palette register 1, which points at DAC entry 1, bytes 3-5. In the last
        // case only the low six bits count: FFh, 40h and 7Fh read as 63, 0 and 63.
        s.dac[1 * 3 + 0] = c.r;
        s.dac[1 * 3 + 1] = c.g;
        s.dac[1 * 3 + 2] = c.b;
        s.Draw();
        EXPECT_EQ(s.At(0, 0), c.argb) << c.name;
    }
    // Repointing the attribute register picks another DAC entry.
    s.palette[1] = 0x3C;
    s.Draw();
    EXPECT_EQ(s.At(0, 0), Colour(12));
}

// The glyph shows for 16 frames and hides for 16: frame 1000 is 31 * 32 + 8, so it shows. With
// blink on, the attribute's top bit is the blink flag and CFh has background 4; with blink off the
// same bit belongs to the background, giving 12.
TEST_F(Rasterizer, BlinkAsTheVgaDoesIt)
{
    struct Case {
        bool blinkEnabled;
        uint64_t frames;
        bool glyphShown;
        int background;
    };
    // Attribute CFh: blink, red background (bright red without blink), white.
    const Case cases[] = {
        { true,    0,  true,  4},
        { true,   15,  true,  4},
        { true,   16, false,  4},
        { true,   31, false,  4},
        { true,   32,  true,  4},
        { true, 1000,  true,  4},
        {false,   16,  true, 12},
        {false,   20,  true, 12},
    };
    s.Put(0, 'A', 0xCF);
    s.Put(1, 'A', 0x4F);  // not blinking: always shown
    for (const Case& c : cases) {
        s.d.blinkEnabled = c.blinkEnabled;
        s.d.frames       = c.frames;
        s.Draw();
        uint32_t bg = Colour(c.background);
        EXPECT_TRUE(s.ShowsCell(0, 0, c.glyphShown ? 'A' : ' ', Colour(15), bg))
            << "blink " << c.blinkEnabled << " frame " << c.frames;
        EXPECT_TRUE(s.ShowsCell(0, 1, 'A', Colour(15), Colour(4)))
            << "blink " << c.blinkEnabled << " frame " << c.frames;
    }
}

// With the sequencer's 8-dot clock a line is 640 pixels: each cell is its
// glyph's 8 columns, the line-drawing characters lose their ninth too, and
// the buffer holds 640 x 400 pixels line after line.
TEST_F(Rasterizer, EightDotCharactersMakeLinesOf640Pixels)
{
    s.Put(0, 0xC4, 0x1E);  // a horizontal line, yellow on blue
    s.Put(1, 0xDB, 0x0C);  // a full block, bright red
    s.Put(79, 'A', 0x4F);
    s.Put(80, 0xDB, 0x0A);  // the next row's first cell
    s.d.dotWidth = 8;
    ASSERT_EQ(RasterWidth(s.d), 640);
    // A marker value fills the buffer, which is larger than the 256000 pixels drawn here, so that
    // a write past the picture's end shows up.
    std::fill(s.pixels.begin(), s.pixels.end(), 0x12345678u);
    s.Draw();
    auto at          = [&](int x, int y) { return s.pixels[static_cast<size_t>(y) * 640 + x]; };
    const auto& line = LoadedFont(16).glyphs[0xC4];
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 8; x++) {
            bool lit = (line[y] & (0x80 >> x)) != 0;
            ASSERT_EQ(at(x, y), lit ? Colour(14) : Colour(1)) << "line " << y << " pixel " << x;
            ASSERT_EQ(at(8 + x, y), Colour(12)) << "the block from pixel 8, line " << y;
        }
        ASSERT_EQ(at(16, y), Colour(7 >> 4)) << "the third cell's background";
        ASSERT_EQ(at(639, y), Colour(4)) << "column 80 ends at pixel 639";
        ASSERT_EQ(at(0, 16 + y), Colour(10)) << "row 2 starts on the next 640";
    }
    EXPECT_EQ(s.pixels[640 * 400], 0x12345678u) << "nothing past 640 x 400";
    s.d.dotWidth = 9;
    EXPECT_EQ(RasterWidth(s.d), 720);
}

TEST_F(Rasterizer, FiftyRowModeUsesEightLineRows)
{
    s.d.charHeight = 8;
    s.d.rows       = 50;
    for (int row = 0; row < 50; row++) {
        // The bytes run from 80h to B1h, below C0h, so the ninth column is background in every
        // row; 50 rows of 8 lines fill the same 400 lines.
        s.Put(row * 80 + 79, static_cast<uint8_t>(0x80 + row), 0x1E);
    }
    s.Draw();
    for (int row = 0; row < 50; row++) {
        EXPECT_TRUE(s.ShowsCell(row, 79, static_cast<uint8_t>(0x80 + row), Colour(14), Colour(1)))
            << "row " << row;
    }
    // The 8x8 font, not the top of the 8x16 one.
    EXPECT_NE(LoadedFont(8).glyphs['A'], LoadedFont(16).glyphs['A']);
}

TEST_F(Rasterizer, Cursor)
{
    struct Case {
        const char* name;
        bool enabled;
        uint8_t start, end;
        uint64_t frames;
        int firstLit, lastLit;  // -1: none
    };
    const Case cases[] = {
        {      "underline",  true, 14, 15,  0, 14, 15},
        {          "block",  true,  0, 15,  7,  0, 15},
        {    "blinked off",  true, 14, 15,  8, -1, -1},
        {        "back on",  true, 14, 15, 16, 14, 15},
        {       "disabled", false, 14, 15,  0, -1, -1},
        {"start after end",  true,  9,  3,  0, -1, -1},
        {    "end clipped",  true, 12, 31,  0, 12, 15},
    };
    s.d.startAddress  = 80;
    // An absolute cell number, like the start address: 330 - 80 = 250, which is 3 * 80 + 10.
    s.d.cursorAddress = 80 + 3 * 80 + 10;  // screen row 3, column 10
    s.Put(s.d.cursorAddress, ' ', 0x1E);
    for (const Case& c : cases) {
        s.d.cursorEnabled = c.enabled;
        s.d.cursorStart   = c.start;
        s.d.cursorEnd     = c.end;
        s.d.frames        = c.frames;
        s.Draw();
        for (int line = 0; line < 16; line++) {
            bool lit = c.firstLit >= 0 && line >= c.firstLit && line <= c.lastLit;
            for (int x = 0; x < 8; x++) {
                EXPECT_EQ(s.At(10 * 9 + x, 3 * 16 + line), lit ? Colour(14) : Colour(1))
                    << c.name << " line " << line << " pixel " << x;
            }
            EXPECT_EQ(s.At(10 * 9 + 8, 3 * 16 + line), Colour(1)) << c.name << " ninth column";
        }
    }
}

TEST_F(Rasterizer, TallPictureRowsBeyondTheScreen)
{
    // RasterizeRows draws rows past the 25 visible ones, as a whole-picture dump needs.
    const int rows = 205;
    for (int row = 0; row < rows; row++) {
        // The block moves one column right per row, so a skipped or repeated row puts a block in
        // the wrong column. 205 rows take 16400 cells, below the 32768 where addresses wrap.
        s.Put(row * 80 + row % 80, 0xDB, 0x0C);
    }
    std::vector<uint32_t> tall(static_cast<size_t>(kWidth) * rows * 16);
    RasterizeRows(s.d, 0, rows, tall.data());
    for (int row = 0; row < rows; row++) {
        size_t y = static_cast<size_t>(row) * 16 + 8;
        EXPECT_EQ(tall[y * kWidth + (row % 80) * 9 + 4], Colour(12)) << "row " << row;
        EXPECT_EQ(tall[y * kWidth + ((row + 1) % 80) * 9 + 4], Colour(0)) << "row " << row;
    }
}

// Reads a PNG back as 0xAARRGGBB, for the round trip.
bool ReadPng(const std::string& path, std::vector<uint32_t>& out, int& w, int& h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_BGRA;  // little-endian bytes of 0xAARRGGBB
    w            = static_cast<int>(image.width);
    h            = static_cast<int>(image.height);
    out.resize(static_cast<size_t>(w) * h);
    // A row stride of 0 means rows packed without gaps, which matches the w * h vector. An
    // unreadable header has already returned above, with out, w and h as the caller left them.
    return png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
}

class PngFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process run in turn and reuse the name, which works because TearDown
        // also runs after a failed check.
        dir = fs::temp_directory_path() / ("quib-png-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(PngFile, RoundTrip)
{
    // Unequal sides expose a swap of width and height, and blue, green and red step by 7, 3 and 1
    // to expose swapped channels. The largest product, 216 * 010307h, stays below 1000000h, so
    // alpha is FFh throughout.
    std::vector<uint32_t> px(31 * 7);
    for (size_t i = 0; i < px.size(); i++) {
        px[i] = 0xFF000000 | static_cast<uint32_t>(i * 0x010307);
    }
    std::string path = (dir / "out.png").string();
    std::string error;
    ASSERT_TRUE(WritePng(path, px.data(), 31, 7, error)) << error;
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(path, back, w, h));
    EXPECT_EQ(w, 31);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(back, px);
    // Nothing but the picture is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PngFile, ErrorsAreValues)
{
    std::vector<uint32_t> px(4, 0xFF000000);
    fs::create_directories(dir / "a-folder");
    struct Case {
        const char* name;
        std::string path;
        int width;
    };
    const Case cases[] = {
        {  "folder missing", (dir / "nowhere" / "x.png").string(), 2},
        {"path is a folder",          (dir / "a-folder").string(), 2},
        {       "no pixels",             (dir / "x.png").string(), 0},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WritePng(c.path, px.data(), c.width, 2, error)) << c.name;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_TRUE(fs::is_directory(dir / "a-folder"));
}

TEST_F(PngFile, FailedWriteLeavesWhatWasThere)
{
    std::string path = (dir / "keep.png").string();
    // The temporary stream closes at the end of this statement, so the old content is in the file
    // before WritePng runs.
    std::ofstream(path) << "old picture";
    std::vector<uint32_t> noise(kWidth * kHeight);
    for (size_t i = 0; i < noise.size(); i++) {
        noise[i] = static_cast<uint32_t>(i * 2654435761u);  // does not compress below the limit
    }
    // A file size limit makes the write fail part-way, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG instead, whose text is the "File too large" looked for
    // below.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small    = saved;
    // Lowers the soft limit alone; with the hard limit kept, the old value can be set again
    // without privileges.
    small.rlim_cur  = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    bool ok = WritePng(path, noise.data(), kWidth, kHeight, error);
    // The limit covers the whole process, so it is lifted before the checks, whose output may
    // itself go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old picture");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PngFile, DeviceIsWrittenInPlace)
{
    std::vector<uint32_t> px(4, 0xFFFFFFFF);
    std::string error;
    // A device keeps nothing to read back, so the returned success is all that is checked.
    EXPECT_TRUE(WritePng("/dev/null", px.data(), 2, 2, error)) << error;
}

}  // namespace
}  // namespace host::render
