// WriteRowsPng against RasterizeRows: the band-by-band palette PNG holds
// exactly the pixels the rasteriser draws, whatever the cells, colours,
// blink, cursor, font and start address.
#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "host/render_files/png_writer.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <set>
#include <unistd.h>
#include <vector>

namespace host::render {
namespace {

namespace fs = std::filesystem;

// Reads a PNG back as 0xAARRGGBB pixels through libpng's simplified API and reports whether the
// file was stored with a palette. Returns false if the file cannot be opened or decoded; the
// output values are then not to be used.
bool ReadPng(const std::string& path, std::vector<uint32_t>& out, int& w, int& h,
             png_byte& colourType)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // The format has to be looked at here, while it still describes the file. The assignment below
    // replaces it with the layout wanted in memory, and libpng converts to that. Whatever has no
    // colour map is reported as RGB.
    colourType   = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 ? PNG_COLOR_TYPE_PALETTE
                                                                  : PNG_COLOR_TYPE_RGB;
    image.format = PNG_FORMAT_BGRA;  // little-endian bytes of 0xAARRGGBB
    w            = static_cast<int>(image.width);
    h            = static_cast<int>(image.height);
    out.resize(static_cast<size_t>(w) * h);
    // A row stride of 0 means rows packed without padding, which matches the w * h pixels reserved
    // above. No colour map buffer is needed, as the output is full colour.
    return png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
}

class PngRows : public ::testing::Test {
  protected:
    // Fills the display with fixed but irregular content, so a failure repeats on the next run. An
    // assertion that fails here keeps the test body from running.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(LoadFonts(error)) << error;
        dir = fs::temp_directory_path() / ("quib-png-rows-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // Every character on every attribute somewhere, and a DAC of odd colours.
        uint32_t seed = 12345;
        // A linear congruential generator that wraps at 32 bits. Bits 16 to 23 are used because
        // the lowest bits of such a generator repeat after a few steps.
        for (size_t i = 0; i < memory.size(); i++) {
            seed      = seed * 1103515245u + 12345u;
            memory[i] = static_cast<uint8_t>(seed >> 16);
        }
        for (size_t i = 0; i < dac.size(); i++) {
            dac[i] = static_cast<uint8_t>((i * 37) & 0x3F);
        }
        // The registers get 1, 6, 11 and so on up to 76. None holds its own index, so leaving the
        // palette out would not go unnoticed as an identity mapping.
        for (int i = 0; i < 16; i++) {
            palette[i] = static_cast<uint8_t>(i * 5 + 1);
        }
        // The display gets plain pointers into the fixture's own arrays. They stay valid because
        // nothing resizes the arrays during a test.
        d.textMemory       = memory.data();
        d.attributePalette = palette.data();
        d.dac              = dac.data();
    }
    void TearDown() override
    {
        fs::remove_all(dir);
    }

    std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
    std::array<uint8_t, 16> palette{};
    std::array<uint8_t, 768> dac{};
    Display d;
    fs::path dir;
};

TEST_F(PngRows, HoldTheRasterisersPixels)
{
    struct Case {
        const char* name;
        uint8_t charHeight;
        uint16_t startAddress;
        bool blink;
        uint64_t frames;
        bool cursor;
        int firstRow;
        int rowCount;
    };
    // Start address 32700 is byte 65400, so only 68 cells remain before the 64K end and the first
    // row already wraps. The frames values of 0, 8 and 16 put blinking text and the cursor in
    // different phases.
    const Case cases[] = {
        {                     "a whole picture", 16,     0,  true,  0, false,  0, 205},
        {  "blinking text hidden, cursor shown", 16,     0,  true, 16,  true,  0,  30},
        {"bright backgrounds, cursor off-phase", 16,    80, false,  8,  true,  3,  27},
        {                            "8x8 font",  8,     0,  true,  0,  true,  0,  50},
        {  "start address wrapping the segment", 16, 32700,  true,  0, false,  0,  40},
        {                        "a single row", 16,     0,  true,  0, false, 10,   1},
    };
    for (const Case& c : cases) {
        d.charHeight    = c.charHeight;
        d.startAddress  = c.startAddress;
        d.blinkEnabled  = c.blink;
        d.frames        = c.frames;
        d.cursorEnabled = c.cursor;
        d.cursorStart   = 2;
        d.cursorEnd     = 13;
        // Row 5, column 7, counted from the start address, which lies inside the drawn rows
        // wherever the cursor is enabled. With the 8x8 font the cursor's end line, 13, is past the
        // bottom of the cell.
        d.cursorAddress = static_cast<uint16_t>(c.startAddress + 5 * 80 + 7);
        std::vector<uint32_t> drawn(static_cast<size_t>(kWidth) * c.rowCount * c.charHeight);
        RasterizeRows(d, c.firstRow, c.rowCount, drawn.data());
        std::string path = (dir / "rows.png").string();
        std::string error;
        ASSERT_TRUE(WriteRowsPng(path, d, c.firstRow, c.rowCount, error)) << c.name << error;
        std::vector<uint32_t> back;
        int w = 0, h = 0;
        png_byte type = 0;
        ASSERT_TRUE(ReadPng(path, back, w, h, type)) << c.name;
        EXPECT_EQ(w, kWidth) << c.name;
        EXPECT_EQ(h, c.rowCount * c.charHeight) << c.name;
        EXPECT_EQ(type, PNG_COLOR_TYPE_PALETTE) << c.name;
        // Comparing inside EXPECT_TRUE reports a mismatch by the name of the case instead of
        // printing pixels.
        EXPECT_TRUE(back == drawn) << c.name;
    }
}

TEST_F(PngRows, FewColoursAtOddWidthsComeBackAsTheyWere)
{
    // WritePng keeps images of up to 256 colours as palette indices of 1, 2,
    // 4 or 8 bits; rows whose last byte is part-filled must come back whole.
    struct Case {
        int colours;
        int width;
    };
    // Three colours need 2 bits each, so 31 pixels take 62 bits and leave 2 unused in the eighth
    // byte; 5 colours at width 3 take 4 bits each and fill one byte and a half.
    const Case cases[] = {
        {  1,  1},
        {  2,  7},
        {  3, 31},
        {  5,  3},
        { 16,  9},
        { 17,  5},
        {256, 33},
        {257, 11}
    };
    for (const Case& c : cases) {
        const int height = 9;
        std::vector<uint32_t> px(static_cast<size_t>(c.width) * height);
        for (size_t i = 0; i < px.size(); i++) {
            // Alpha is always FFh, as a PNG without alpha reads back opaque. With 3 colours, pixel
            // 4 gives (28 + 1) % 3 = 2, so 0xFF02060A.
            px[i] = 0xFF000000 | static_cast<uint32_t>((i * 7 + i / 3) % c.colours) * 0x010305;
        }
        std::string path = (dir / "few.png").string();
        std::string error;
        ASSERT_TRUE(WritePng(path, px.data(), c.width, height, error)) << error;
        std::vector<uint32_t> back;
        int w = 0, h = 0;
        png_byte type = 0;
        ASSERT_TRUE(ReadPng(path, back, w, h, type)) << c.colours;
        // Colours are counted from the pixels and not taken from the case, since a small picture
        // can hold fewer than asked for.
        size_t distinct = std::set<uint32_t>(px.begin(), px.end()).size();
        EXPECT_EQ(type, distinct <= 256 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB) << c.colours;
        EXPECT_TRUE(back == px) << c.colours << " colours, " << c.width << " wide";
    }
}

TEST_F(PngRows, RefuseWhatIsNoPictureAndLeaveNothing)
{
    struct Case {
        const char* name;
        std::string path;
        int firstRow;
        int rowCount;
    };
    const Case cases[] = {
        {                 "no rows",             (dir / "x.png").string(),  0,    0},
        {    "before the first row",             (dir / "x.png").string(), -1,    5},
        {"taller than a PNG may be",             (dir / "x.png").string(),  0, 5000},
        {          "folder missing", (dir / "nowhere" / "x.png").string(),  0,    5},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteRowsPng(c.path, d, c.firstRow, c.rowCount, error)) << c.name;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": " << error;
    }
    // Checked after all the cases: a refused write may leave neither a partial picture nor a
    // temporary file behind, nor create the missing folder.
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace host::render
