// Each picture as the VGA shows it, drawn on a fresh PC and rasterised; the
// PNGs land in <build>/screens/ (docs/screens/ holds copies for the README).
#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "host/render_files/png_writer.h"
#include "pc/memory.h"
#include "pc_test.h"
#include "screens/screens.h"
#include "screens/uncrunch.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ScreensPngTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        std::string error;
        if (!host::render::LoadFonts(error)) {
            GTEST_SKIP() << "no console fonts: " << error;
        }
    }

    // As the programs clear it: 30000 bytes of zero.
    static void ClearScreen()
    {
        for (uint16_t offset = 0; offset < 30000; offset += 2) {
            pc::MemWriteWord(pc::kColourTextSegment, offset, 0);
        }
    }

    // Rasterises `rows` text rows from `firstRow` and writes them as a PNG.
    std::vector<uint32_t> Shoot(const std::string& name, int firstRow, int rows)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(host::render::kWidth) * rows * 16);
        host::Display display = Display();
        display.cursorEnabled = false;  // the pictures, not the cursor blinking on them
        host::render::RasterizeRows(display, firstRow, rows, pixels.data());
        const std::string folder = std::string(QUIB_BINARY_DIR) + "/screens";
        std::filesystem::create_directories(folder);
        std::string error;
        EXPECT_TRUE(host::render::WritePng(folder + "/" + name + ".png", pixels.data(),
                                           host::render::kWidth, rows * 16, error))
            << error;
        return pixels;
    }
};

// Pixels of the cell's glyph drawn in a colour other than its background's.
int GlyphPixels(const std::vector<uint32_t>& pixels, int row, int column)
{
    const uint32_t background = pixels[static_cast<size_t>(row * 16) * host::render::kWidth];
    int count                 = 0;
    for (int y = row * 16; y < row * 16 + 16; ++y) {
        for (int x = column * 9; x < column * 9 + 9; ++x) {
            count += pixels[static_cast<size_t>(y) * host::render::kWidth + x] != background;
        }
    }
    return count;
}

TEST_F(ScreensPngTest, EachPictureAsTheDisplayShowsIt)
{
    struct Shot {
        const char* name;
        const CrunchedScreen* under;  // drawn first at the top, or null
        const CrunchedScreen* screen;
        uint16_t destination;
        int firstRow, rows;
    };
    const Shot shots[] = {
        {       "exit_screen",        nullptr,       &ExitScreen,   kScreenTopLeft,  0, 25},
        {    "browser_screen",        nullptr,    &BrowserScreen,   kScreenTopLeft,  0, 25},
        {"delete_confirm_box", &BrowserScreen, &DeleteConfirmBox, kScreenBoxOffset,  0, 25},
        {     "file_mask_box", &BrowserScreen,      &FileMaskBox, kScreenBoxOffset,  0, 25},
        {       "help_screen",        nullptr,       &HelpScreen, kScreenBelowPage, 24, 23},
        {  "app_title_screen",        nullptr,   &AppTitleScreen,   kScreenTopLeft,  0, 25},
        {   "app_form_screen",        nullptr,    &AppFormScreen,   kScreenTopLeft,  0, 25},
        {"app_closing_screen",        nullptr, &AppClosingScreen,   kScreenTopLeft,  0, 25},
    };
    for (const Shot& s : shots) {
        ClearScreen();
        if (s.under != nullptr) {
            UncrunchScreen(*s.under, kScreenTopLeft);
        }
        UncrunchScreen(*s.screen, s.destination);
        const std::vector<uint32_t> pixels = Shoot(s.name, s.firstRow, s.rows);
        if (s.screen == &HelpScreen) {
            // The pointer pairs (11h, 10h) are glyphs on screen, not control codes.
            for (int row = 38 - 24; row <= 44 - 24; ++row) {
                for (int column : {8, 9, 44, 45}) {
                    EXPECT_GT(GlyphPixels(pixels, row, column), 10)
                        << "pointer at row " << row + 24 << ", column " << column;
                }
            }
        }
    }
}

}  // namespace
