// The built-in IBM VGA glyphs: known ROM shapes in both sizes, the same
// glyphs on screen through the rasteriser, and the generated tables against
// FreeType's own drawing of the fonts they come from.
#include "fontgen/outline_font.h"
#include "host/render/render.h"
#include "host/render/vga_glyphs.h"
#include "host/render_files/console_font.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include FT_OUTLINE_H

namespace host::render {
namespace {

namespace fs = std::filesystem;

// A glyph as the character ROM holds it: 16 rows of the 8x16 set, each
// followed, on the first 8, by that row of the 8x8 set.
struct Known {
    uint8_t c;
    const char* name;
    // Rows 0-7 hold 17 characters: eight for the 8x16 glyph, a space, and eight for the 8x8 glyph
    // starting at offset 9. Rows 8-15 end after the first eight, so offset 9 may be read in the
    // first 8 rows only.
    const char* art[16];
};

// clang-format off
const Known kKnown[] = {
    {0x4D, "M", {
        "........ ##...##.",
        "........ ###.###.",
        "##...##. #######.",
        "###.###. #######.",
        "#######. ##.#.##.",
        "#######. ##...##.",
        "##.#.##. ##...##.",
        "##...##. ........",
        "##...##.",
        "##...##.",
        "##...##.",
        "##...##.",
        "........",
        "........",
        "........",
        "........",
    }},
    {0x30, "0", {
        "........ .#####..",
        "........ ##...##.",
        "..###... ##..###.",
        ".##.##.. ##.####.",
        "##...##. ####.##.",
        "##...##. ###..##.",
        "##.#.##. .#####..",
        "##.#.##. ........",
        "##...##.",
        "##...##.",
        ".##.##..",
        "..###...",
        "........",
        "........",
        "........",
        "........",
    }},
    {0x66, "f", {
        "........ ..###...",
        "........ .##.##..",
        "..###... .##.....",
        ".##.##.. ####....",
        ".##..#.. .##.....",
        ".##..... .##.....",
        "####.... ####....",
        ".##..... ........",
        ".##.....",
        ".##.....",
        ".##.....",
        "####....",
        "........",
        "........",
        "........",
        "........",
    }},
    {0x76, "v", {
        "........ ........",
        "........ ........",
        "........ ##..##..",
        "........ ##..##..",
        "........ ##..##..",
        ".##..##. .####...",
        ".##..##. ..##....",
        ".##..##. ........",
        ".##..##.",
        ".##..##.",
        "..####..",
        "...##...",
        "........",
        "........",
        "........",
        "........",
    }},
    {0x40, "@", {
        "........ .#####..",
        "........ ##...##.",
        "........ ##.####.",
        ".#####.. ##.####.",
        "##...##. ##.####.",
        "##...##. ##......",
        "##.####. .####...",
        "##.####. ........",
        "##.####.",
        "##.###..",
        "##......",
        ".#####..",
        "........",
        "........",
        "........",
        "........",
    }},
    {0xE1, "ß", {
        "........ .####...",
        "........ ##..##..",
        ".####... ##..##..",
        "##..##.. ##.##...",
        "##..##.. ##..##..",
        "##..##.. ##...##.",
        "##.##... ##..##..",
        "##..##.. ........",
        "##...##.",
        "##...##.",
        "##...##.",
        "##..##..",
        "........",
        "........",
        "........",
        "........",
    }},
    {0xB0, "░", {
        "...#...# ..#...#.",
        ".#...#.. #...#...",
        "...#...# ..#...#.",
        ".#...#.. #...#...",
        "...#...# ..#...#.",
        ".#...#.. #...#...",
        "...#...# ..#...#.",
        ".#...#.. #...#...",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
        "...#...#",
        ".#...#..",
    }},
    {0xB1, "▒", {
        ".#.#.#.# .#.#.#.#",
        "#.#.#.#. #.#.#.#.",
        ".#.#.#.# .#.#.#.#",
        "#.#.#.#. #.#.#.#.",
        ".#.#.#.# .#.#.#.#",
        "#.#.#.#. #.#.#.#.",
        ".#.#.#.# .#.#.#.#",
        "#.#.#.#. #.#.#.#.",
        ".#.#.#.#",
        "#.#.#.#.",
        ".#.#.#.#",
        "#.#.#.#.",
        ".#.#.#.#",
        "#.#.#.#.",
        ".#.#.#.#",
        "#.#.#.#.",
    }},
    {0xB2, "▓", {
        "##.###.# ##.##.##",
        ".###.### .###.###",
        "##.###.# ##.##.##",
        ".###.### ###.###.",
        "##.###.# ##.##.##",
        ".###.### .###.###",
        "##.###.# ##.##.##",
        ".###.### ###.###.",
        "##.###.#",
        ".###.###",
        "##.###.#",
        ".###.###",
        "##.###.#",
        ".###.###",
        "##.###.#",
        ".###.###",
    }},
    {0xDF, "▀", {
        "######## ########",
        "######## ########",
        "######## ########",
        "######## ########",
        "######## ........",
        "######## ........",
        "######## ........",
        "........ ........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
    }},
    {0xCE, "╬", {
        "..##.##. ..##.##.",
        "..##.##. ..##.##.",
        "..##.##. ####.###",
        "..##.##. ........",
        "..##.##. ####.###",
        "####.### ..##.##.",
        "........ ..##.##.",
        "####.### ..##.##.",
        "..##.##.",
        "..##.##.",
        "..##.##.",
        "..##.##.",
        "..##.##.",
        "..##.##.",
        "..##.##.",
        "..##.##.",
    }},
    {0x01, "☺", {
        "........ .######.",
        "........ #......#",
        ".######. #.#..#.#",
        "#......# #......#",
        "#.#..#.# #.####.#",
        "#......# #..##..#",
        "#......# #......#",
        "#.####.# .######.",
        "#..##..#",
        "#......#",
        "#......#",
        ".######.",
        "........",
        "........",
        "........",
        "........",
    }},
    {0x0E, "♫", {
        "........ .#######",
        "........ .##...##",
        ".####### .#######",
        ".##...## .##...##",
        ".####### .##...##",
        ".##...## .##..###",
        ".##...## ###..##.",
        ".##...## ##......",
        ".##...##",
        ".##..###",
        "###..###",
        "###..##.",
        "##......",
        "........",
        "........",
        "........",
    }},
};
// clang-format on

uint8_t ArtBits(const char* art)
{
    // Reads exactly eight characters, leftmost into bit 7, so the second glyph on the same line is
    // not touched. "##...##." becomes C6h; anything but '#' counts as dark.
    uint8_t bits = 0;
    for (int i = 0; i < 8; i++) {
        bits |= art[i] == '#' ? 0x80 >> i : 0;
    }
    return bits;
}

// The known glyph's rows for a character height.
std::array<uint8_t, kMaxGlyphHeight> KnownRows(const Known& k, int height)
{
    // Zero-filled, so that rows past the height stay 0 and glyphs of either size can be compared
    // as whole arrays.
    std::array<uint8_t, kMaxGlyphHeight> rows{};
    for (int r = 0; r < height; r++) {
        // Row 0 of "M" shows the difference: at height 16 the first eight dots give 00h, at height
        // 8 the text from offset 9 gives C6h.
        rows[r] = ArtBits(height == 16 ? k.art[r] : k.art[r] + 9);
    }
    return rows;
}

// The generated table's rows of byte c for a character height.
std::array<uint8_t, kMaxGlyphHeight> TableRows(int height, int c)
{
    std::array<uint8_t, kMaxGlyphHeight> rows{};
    for (int r = 0; r < height; r++) {
        // Any height other than 16 reads the 8x8 table, so callers must pass 16 or 8. Rows past
        // the height stay 0, as in KnownRows.
        rows[r] = height == 16 ? kVgaGlyphs16[c][r] : kVgaGlyphs8[c][r];
    }
    return rows;
}

// Rows as #/. art, one line each, for failure messages.
std::string Art(const std::array<uint8_t, kMaxGlyphHeight>& rows, int height)
{
    std::string out;
    for (int r = 0; r < height; r++) {
        // Starts each row on a new line, so the art can follow directly after a label in a
        // message.
        out += "\n  ";
        for (int i = 0; i < 8; i++) {
            out += (rows[r] & (0x80 >> i)) != 0 ? '#' : '.';
        }
    }
    return out;
}

const int kHeights[] = {16, 8};

// The fonts as a program starts without QUIB_FONT_DIR.
class BuiltInGlyphs : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        // Comes before LoadFonts so that a folder set in the caller's environment cannot take part
        // in the load. Nothing sets the variable again afterwards.
        unsetenv("QUIB_FONT_DIR");
        std::string error;
        ASSERT_TRUE(LoadFonts(error)) << error;
    }
};

TEST_F(BuiltInGlyphs, KnownGlyphsHaveTheRomShapesInBothSizes)
{
    for (const Known& k : kKnown) {
        for (int h : kHeights) {
            const Font& font = LoadedFont(h);
            ASSERT_EQ(font.height, h);
            auto want = KnownRows(k, h);
            // Compares the whole array, so the rows of an 8-line glyph past its height must be 0
            // in the loaded font too.
            EXPECT_EQ(font.glyphs[k.c], want)
                << k.name << " 8x" << h << ": got" << Art(font.glyphs[k.c], h) << "\nwant"
                << Art(want, h);
            // The right shape alone does not prove where a glyph came from, so its recorded source
            // is checked as well.
            EXPECT_EQ(font.source[k.c], SourceBuiltIn) << k.name << " 8x" << h;
        }
    }
}

// A 720-pixel screen of white on black over buffers of its own.
struct Screen {
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
    std::array<uint8_t, 16> palette{};
    std::array<uint8_t, 768> dac{};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
    Display d;

    // Maps each colour number to the DAC entry of the same number and gives only entry 15 a
    // colour. Attribute 0Fh is then white on black, and the zero-filled cells that no test writes
    // stay black on black.
    explicit Screen(int charHeight)
    {
        for (int i = 0; i < 16; i++) {
            palette[i] = static_cast<uint8_t>(i);
        }
        // 63 is the full six-bit level and becomes FFh when drawn, which is what makes Lit's
        // comparison with FFFFFFFFh work.
        dac[15 * 3] = dac[15 * 3 + 1] = dac[15 * 3 + 2] = 63;
        d.textMemory                                    = memory.data();
        d.attributePalette                              = palette.data();
        d.dac                                           = dac.data();
        d.charHeight                                    = charHeight;
    }
    bool Lit(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * kWidth + x] == 0xFFFFFFFF;
    }
};

TEST_F(BuiltInGlyphs, AllCharactersOnScreenAreTheTablesGlyphs)
{
    for (int h : kHeights) {
        Screen s(h);
        for (int c = 0; c < 256; c++) {
            s.memory[2 * c]     = static_cast<uint8_t>(c);
            s.memory[2 * c + 1] = 0x0F;
        }
        Rasterize(s.d, s.pixels.data());
        std::array<std::array<uint8_t, kMaxGlyphHeight>, 256> want{};
        for (int c = 0; c < 256; c++) {
            // The expected picture is the generated table, so most bytes check that loading and
            // drawing leave it unchanged.
            want[c] = TableRows(h, c);
        }
        for (const Known& k : kKnown) {
            // For the bytes drawn by hand above, the art replaces the table. A mistake shared by
            // the table and the screen therefore still fails for these.
            want[k.c] = KnownRows(k, h);
        }
        for (int c = 0; c < 256; c++) {
            // The ninth column repeats the eighth for the line drawings only.
            bool repeats = c >= 0xC0 && c <= 0xDF;
            std::array<uint8_t, kMaxGlyphHeight> shown{};
            std::string ninthWrong;
            for (int r = 0; r < h; r++) {
                // Evaluated left to right, so c / 80 is the whole text row before it is
                // multiplied. Byte 200 at height 16 sits in row 2, column 40: y starts at 32 and x
                // at 360.
                int y = c / 80 * h + r;
                int x = c % 80 * 9;
                for (int i = 0; i < 8; i++) {
                    shown[r] |= s.Lit(x + i, y) ? 0x80 >> i : 0;
                }
                // Fails both ways: a ninth pixel lit where it should be dark, or dark where a line
                // drawing's eighth pixel, bit 0 of the row, is lit. Wrong rows are collected so
                // that one byte gives one message, such as " 4 5", instead of one per row.
                if (s.Lit(x + 8, y) != (repeats && (want[c][r] & 1) != 0)) {
                    ninthWrong += " " + std::to_string(r);
                }
            }
            EXPECT_EQ(shown, want[c]) << "byte " << c << " 8x" << h << ": shown" << Art(shown, h)
                                      << "\nwant" << Art(want[c], h);
            EXPECT_EQ(ninthWrong, "") << "byte " << c << " 8x" << h << ": ninth column, rows";
        }
    }
}

// One outline font opened straight through FreeType.
class FreeTypeFace {
  public:
    // A constructor has no result to return, so failure is kept in ok, and Ok() must be true
    // before Draw is called. The && matters: the face is opened only once the library has been
    // initialised.
    explicit FreeTypeFace(const char* path)
    {
        if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path, 0, &face) == 0) {
            ok = true;
        }
    }
    ~FreeTypeFace()
    {
        if (face != nullptr) {
            // The face goes first, because FT_Done_FreeType also destroys the faces that belong to
            // the library and the face handle would then be dangling.
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
    // Two copies would hold the same handles and release them twice.
    FreeTypeFace(const FreeTypeFace&)            = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    bool Ok() const
    {
        return ok;
    }

    // Byte c's glyph drawn the other way round from the generator: the
    // unhinted outline moved up by the font's descent, so that the cell's
    // bottom-left corner is the origin, and scan-converted straight onto a
    // canvas of the cell with a margin of 16 pixels all round. False when a
    // pixel falls in the margin.
    bool Draw(int height, uint8_t c, std::array<uint8_t, kMaxGlyphHeight>& rows)
    {
        constexpr int kMargin = 16;
        // Bytes per canvas row at one bit per pixel: 8 + 2 * 16 = 40 pixels, which is 5 whole
        // bytes. At height 16 the canvas has 48 rows and takes 240 bytes.
        constexpr int kPitch  = (8 + 2 * kMargin) / 8;
        const int canvasRows  = height + 2 * kMargin;
        rows                  = {};
        // A width of 0 tells FreeType to use the height for both. The glyph is looked up with the
        // generator's own GlyphIndex, so this drawing checks the shapes independently but not the
        // choice of glyph for a byte. Embedded bitmaps are refused because the code below needs an
        // outline.
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) != 0 ||
            FT_Load_Glyph(face, fontgen::GlyphIndex(face, c),
                          FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            return false;
        }
        // Starts zero-filled, since drawing an outline does not clear the bitmap first and a stray
        // bit would be read as ink.
        std::vector<uint8_t> canvas(static_cast<size_t>(kPitch) * canvasRows);
        FT_Bitmap bitmap{};
        bitmap.rows       = static_cast<unsigned>(canvasRows);
        bitmap.width      = 8 + 2 * kMargin;
        // A positive pitch puts the top row first in the buffer, so y counts downwards in the loop
        // below although the outline's own y axis points up.
        bitmap.pitch      = kPitch;
        bitmap.buffer     = canvas.data();
        bitmap.num_grays  = 2;
        bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
        // The descender is negative in font units, hence the minus sign. Scaling by the full
        // ascender-to-descender span gives whole pixels below the baseline: with ascender 768 and
        // descender -256 at height 16, 256 * 16 / 1024 = 4.
        long descent      = -face->descender * height / (face->ascender - face->descender);
        // Outline coordinates are in 1/64 pixel, so whole pixels are multiplied by 64. With a
        // descent of 4 the outline moves right by 16 pixels and up by 20.
        FT_Outline_Translate(&face->glyph->outline, kMargin * 64, (kMargin + descent) * 64);
        if (FT_Outline_Get_Bitmap(library, &face->glyph->outline, &bitmap) != 0) {
            return false;
        }
        for (int y = 0; y < canvasRows; y++) {
            for (int x = 0; x < 8 + 2 * kMargin; x++) {
                // The leftmost pixel is the byte's top bit: x = 19 is byte 2, mask 10h, and
                // becomes column 3 of the cell.
                if ((canvas[y * kPitch + x / 8] & (0x80 >> (x % 8))) == 0) {
                    continue;
                }
                int r = y - kMargin;
                int i = x - kMargin;
                // Ink in the margin means that the glyph does not fit its cell, so it is reported
                // rather than cut off. The rows gathered up to then are incomplete and should not
                // be used after a false return.
                if (r < 0 || r >= height || i < 0 || i >= 8) {
                    return false;
                }
                rows[r] |= static_cast<uint8_t>(0x80 >> i);
            }
        }
        return true;
    }

  private:
    // Both handles start as null so that the destructor can tell what was opened when the
    // constructor stopped half-way.
    FT_Library library = nullptr;
    FT_Face face       = nullptr;
    bool ok            = false;
};

// Guards against tables that no longer match their font files. Each of the 256 bytes is drawn
// afresh by FreeTypeFace at the size its font is made for and compared with the stored rows, so
// editing a font without generating its table again fails here.
TEST(GeneratedGlyphs, EqualFreeTypesDrawingOfTheFontAtItsSize)
{
    struct Case {
        const char* path;
        int height;
    };
    const Case cases[] = {
        {QUIB_VGA_FONT16, 16},
        { QUIB_VGA_FONT8,  8},
    };
    for (const Case& k : cases) {
        FreeTypeFace face(k.path);
        ASSERT_TRUE(face.Ok()) << k.path;
        for (int c = 0; c < 256; c++) {
            std::array<uint8_t, kMaxGlyphHeight> drawn{};
            // Stops at the first glyph that fails to draw, since comparing its partial rows would
            // only add misleading art.
            ASSERT_TRUE(face.Draw(k.height, static_cast<uint8_t>(c), drawn))
                << k.path << " byte " << c << " does not fit its cell";
            auto table = TableRows(k.height, c);
            EXPECT_EQ(table, drawn) << k.path << " byte " << c << ": table" << Art(table, k.height)
                                    << "\nFreeType" << Art(drawn, k.height);
        }
    }
}

// Covers a path that does not exist, a file that is no font, and real pixel fonts at the wrong
// height. At half its height the 8x16 font has cells 4 pixels wide, and at double height the 8x8
// font has cells 16 wide, so neither fits 8 columns.
TEST(GlyphGenerator, RefusesWhatIsNotAPixelFontAtItsSizeInOneLine)
{
    fs::path dir = fs::temp_directory_path() / ("quib-fontgen-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The stream is a temporary and closes here, so the text is in the file before the generator
    // opens it.
    std::ofstream(dir / "text.ttf") << "not a font at all\n";
    struct Case {
        const char* name;
        std::string path;
        int height;
        const char* says;
    };
    const Case cases[] = {
        {          "missing file", (dir / "none.ttf").string(), 16,        "missing"},
        {            "not a font", (dir / "text.ttf").string(), 16, "not an outline"},
        {"8x16 font drawn 8 high",             QUIB_VGA_FONT16,  8,  "8 pixels wide"},
        {"8x8 font drawn 16 high",              QUIB_VGA_FONT8, 16,  "8 pixels wide"},
    };
    for (const Case& k : cases) {
        // Made anew for each case, so that a message left over from the one before cannot satisfy
        // the checks.
        fontgen::GlyphTable table;
        std::string error;
        EXPECT_FALSE(fontgen::RenderCp437(k.path, k.height, table, error)) << k.name;
        EXPECT_NE(error.find(k.path), std::string::npos) << k.name << ": " << error;
        EXPECT_NE(error.find(k.says), std::string::npos) << k.name << ": " << error;
        // The message has to fit on one line, even when it carries both the path and the reason.
        EXPECT_EQ(error.find('\n'), std::string::npos) << k.name << ": " << error;
    }
    // Reached even when a case fails, because the EXPECT checks above record a failure and carry
    // on.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace host::render
