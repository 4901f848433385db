/*
 * Builds small PSF fonts as byte vectors and checks how they are parsed, looked up by code point
 * and combined into one 8x16 and one 8x8 font. The images go either straight to PsfParse or into a
 * temporary folder that FontLoadAll reads; the installed fonts are loaded once and shared by the
 * tests that look at real glyphs. A refusal has to return false and leave a message, and the
 * parser's messages must fit on one line. Tests that create a folder remove it at their end.
 */
#include "host/cp437.h"
#include "host/render_files/console_font.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace host::render {
namespace {

namespace fs = std::filesystem;

// A PSF1 image: 256 glyphs of `height` lines, glyph g filled with byte g,
// and a Unicode table where glyph g lists table[g] (then FFFFh).
std::vector<uint8_t> MakePsf1(int height, const std::vector<std::vector<uint16_t>>& table)
{
    // The third byte is the PSF1 mode: bit 1 says that a Unicode table follows the bitmaps. An
    // empty table leaves it clear, and then the loop below adds no entries either.
    std::vector<uint8_t> d = {0x36, 0x04, static_cast<uint8_t>(table.empty() ? 0 : 0x02),
                              static_cast<uint8_t>(height)};
    for (int g = 0; g < 256; g++) {
        d.insert(d.end(), height, static_cast<uint8_t>(g));
    }
    for (size_t g = 0; g < table.size(); g++) {
        for (uint16_t u : table[g]) {
            d.push_back(u & 0xFF);
            d.push_back(u >> 8);
        }
        d.push_back(0xFF);
        d.push_back(0xFF);
    }
    return d;
}

// A PSF2 image of 2 glyphs, 8x4, with a UTF-8 table given as raw bytes.
std::vector<uint8_t> MakePsf2(const std::vector<uint8_t>& table, uint32_t flags = 1)
{
    auto le32 = [](std::vector<uint8_t>& d, uint32_t v) {
        for (int i = 0; i < 4; i++) {
            d.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    std::vector<uint8_t> d = {0x72, 0xB5, 0x4A, 0x86};
    // After the magic come seven little-endian words: version 0, header size 32, flags, 2 glyphs,
    // 4 bytes a glyph, height 4, width 8. This puts the glyph count at offset 16 and the glyph
    // size at offset 20, where the malformed cases patch them.
    for (uint32_t v : {0u, 32u, flags, 2u, 4u, 4u, 8u}) {
        le32(d, v);
    }
    d.insert(d.end(), {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22});
    d.insert(d.end(), table.begin(), table.end());
    return d;
}

TEST(Psf, Psf1TableMapsFirstGlyphAndSkipsSequences)
{
    std::vector<std::vector<uint16_t>> table(256);
    table[0x41] = {0x0041, 0x0391};          // A, and Greek Alpha on the same glyph
    table[0x42] = {0x0041, 0x0042};          // a second A: the first listing wins
    table[0x43] = {0x0043, 0xFFFE, 0x0044};  // D only as part of a sequence
    PsfFont f;
    std::string error;
    ASSERT_TRUE(PsfParse(MakePsf1(8, table), f, error)) << error;
    EXPECT_EQ(f.glyphCount, 256);
    EXPECT_EQ(f.height, 8);
    EXPECT_EQ(PsfGlyphFor(f, 0x41), 0x41);
    EXPECT_EQ(PsfGlyphFor(f, 0x391), 0x41);
    EXPECT_EQ(PsfGlyphFor(f, 0x42), 0x42);
    EXPECT_EQ(PsfGlyphFor(f, 0x43), 0x43);
    // FFFEh opens a sequence of code points that make one character together, so a member such as
    // D must not be mapped alone. The lookup answers -1 for an unmapped code point.
    EXPECT_EQ(PsfGlyphFor(f, 0x44), -1);
    // Bitmaps lie end to end, one byte a line. Glyph 42h starts at 66 * 8 = 528, so 535 is its
    // last line; a start that is off by one would read 43h here.
    EXPECT_EQ(f.bitmaps[0x42 * 8 + 7], 0x42);
}

TEST(Psf, Psf2Utf8Table)
{
    // Glyph 0: "A" and U+2500; glyph 1: a sequence only, then U+00E9.
    std::vector<uint8_t> table = {'A',  0xE2, 0x94, 0x80, 0xFF, 0xC3,
                                  0xA9, 0xFE, 'e',  0xCC, 0x81, 0xFF};
    // In a PSF2 table FFh ends a glyph's list and FEh opens a sequence. E2 94 80 decodes to U+2500
    // and C3 A9 to U+00E9; the e after FEh belongs to a sequence with U+0301 and stays unmapped.
    PsfFont f;
    std::string error;
    ASSERT_TRUE(PsfParse(MakePsf2(table), f, error)) << error;
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.height, 4);
    EXPECT_EQ(PsfGlyphFor(f, 'A'), 0);
    EXPECT_EQ(PsfGlyphFor(f, 0x2500), 0);
    EXPECT_EQ(PsfGlyphFor(f, 0xE9), 1);
    EXPECT_EQ(PsfGlyphFor(f, 'e'), -1);
}

TEST(Psf, MalformedImagesAreRefused)
{
    std::vector<uint8_t> psf1 = MakePsf1(16, std::vector<std::vector<uint16_t>>(256, {0x20}));
    std::vector<uint8_t> psf2 = MakePsf2({'A', 0xFF, 'B', 0xFF});
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // Each cut lands in another part of the image. The PSF1 one has 4 + 256 * 16 = 4100 bytes
    // before its table, so 1000 bytes end inside the bitmaps, and dropping 3 from the end leaves
    // half of the last code unit. The PSF2 header needs 32 bytes, not 20, and its last byte is the
    // FFh that closes the table. C3h followed by A is no UTF-8 character.
    std::vector<Case> cases = {
        {           "empty",                                     {}},
        {      "not a font",         {'G', 'I', 'F', '8', '9', 'a'}},
        {"psf1 bitmaps cut",      std::vector<uint8_t>(psf1.begin(),psf1.begin() + 1000)},
        {  "psf1 table cut",      std::vector<uint8_t>(psf1.begin(),                                      psf1.end() - 3)},
        {   "psf1 height 0",               {0x36, 0x04, 0x00, 0x00}   },
        { "psf2 header cut",      std::vector<uint8_t>(psf2.begin(),              psf2.begin() + 20)},
        {  "psf2 table cut",      std::vector<uint8_t>(psf2.begin(),psf2.end() - 1)},
        {  "psf2 bad utf-8", MakePsf2({0xC3, 'A', 0xFF, 'B', 0xFF})},
    };
    // The count becomes 7FFFFFFFh. Times 4 bytes a glyph that is 1FFFFFFFCh, which does not fit in
    // 32 bits, so a size check in 32-bit arithmetic would compare a wrapped value.
    Case huge{"psf2 glyph count overflows", psf2};
    huge.data[16] = 0xFF;
    huge.data[17] = 0xFF;
    huge.data[18] = 0xFF;
    huge.data[19] = 0x7F;
    cases.push_back(huge);
    Case wrongSize{"psf2 glyph size mismatch", psf2};
    // A glyph 8 pixels wide and 4 lines high takes 4 bytes, so a header that says 5 contradicts
    // itself.
    wrongSize.data[20] = 5;
    cases.push_back(wrongSize);
    for (const Case& c : cases) {
        PsfFont f;
        std::string error;
        EXPECT_FALSE(PsfParse(c.data, f, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
}

// The real fonts of the console font package, chosen through QUIB_FONT_DIR: a
// dependency of the project, so their absence is a failure, not a skip.
class InstalledFonts : public ::testing::Test {
  protected:
    // gtest calls this once before the first test of the suite, so the fonts are read a single
    // time. The outcome is kept in loaded and loadError, and each test asserts on it before it
    // touches a glyph.
    static void SetUpTestSuite()
    {
        std::string error;
        loaded    = FontLoadAll(kConsoleFontDir, font16, font8, error);
        loadError = error;
    }
    static inline Font font16;
    static inline Font font8;
    static inline bool loaded = false;
    static inline std::string loadError;
};

TEST_F(InstalledFonts, EveryCodePointComesFromARealFont)
{
    ASSERT_TRUE(loaded) << loadError;
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(font16.source[c], SourcePrimary) << "8x16 byte " << c;
        // Only the three where code page 865 differs come from the second font.
        bool cp865Differs = c == 0x9B || c == 0x9D || c == 0xAF;
        // Code page 437 has the cent, yen and right guillemet signs at these bytes, where 865 has
        // two slashed letters and the currency sign.
        EXPECT_EQ(font8.source[c], cp865Differs ? SourceFill : SourcePrimary) << "8x8 byte " << c;
    }
}

TEST_F(InstalledFonts, GlyphSpotChecks)
{
    ASSERT_TRUE(loaded) << loadError;
    auto rows = [](const Font& f, int c) {
        std::vector<uint8_t> r(f.glyphs[c].begin(), f.glyphs[c].begin() + f.height);
        return r;
    };
    auto count = [](const std::vector<uint8_t>& r, uint8_t v) {
        return std::count(r.begin(), r.end(), v);
    };
    for (const Font* f : {&font16, &font8}) {
        int h = f->height;
        EXPECT_EQ(count(rows(*f, 0xDB), 0xFF), h) << h << ": full block";
        EXPECT_EQ(count(rows(*f, 0x00), 0x00), h) << h << ": 00h is blank";
        EXPECT_EQ(count(rows(*f, 0x20), 0x00), h) << h << ": space";
        EXPECT_EQ(count(rows(*f, 0xFF), 0x00), h) << h << ": FFh is blank";
        auto lower = rows(*f, 0xDC);
        EXPECT_EQ(lower.front(), 0x00) << h << ": lower half block";
        EXPECT_EQ(lower.back(), 0xFF) << h << ": lower half block";
        EXPECT_EQ(count(rows(*f, 0xC4), 0xFF), 1) << h << ": one horizontal line";
        // A double line: two full rows with a gap, as box drawings need.
        auto dbl = rows(*f, 0xCD);
        EXPECT_EQ(count(dbl, 0xFF), 2) << h << ": double horizontal line";
        int first = static_cast<int>(std::find(dbl.begin(), dbl.end(), 0xFF) - dbl.begin());
        EXPECT_EQ(dbl[first + 1], 0x00) << h << ": double line has a gap";
        // More than h - 1 means all h rows: a single gap would break vertical lines between
        // stacked cells. 18h lights the two middle pixels.
        EXPECT_GT(count(rows(*f, 0xB3), 0x18), h - 1) << h << ": vertical line in the middle";
        EXPECT_LT(count(rows(*f, 'A'), 0x00), h) << h << ": A is drawn";
        EXPECT_NE(rows(*f, 0xE0), rows(*f, 0xE1)) << h << ": alpha differs from sharp s";
    }
}

TEST(FontLoad, MissingFontGivesOneLineNamingIt)
{
    // The process id keeps test processes that run at the same time out of each other's folders.
    // This folder stays empty, and the error has to give the full path of the 8x16 font.
    fs::path dir = fs::temp_directory_path() / ("quib-fonts-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Font f16, f8;
    std::string error;
    EXPECT_FALSE(FontLoadAll(dir.string(), f16, f8, error));
    EXPECT_NE(error.find((dir / "default8x16.psf.gz").string()), std::string::npos) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(FontLoad, WrongSizeFontIsRefused)
{
    fs::path dir = fs::temp_directory_path() / ("quib-fonts-size-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // An 8-line font where the 16-line one belongs.
    std::vector<uint8_t> small = MakePsf1(8, std::vector<std::vector<uint16_t>>(256, {0x20}));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before FontLoadAll opens it. The name has no .gz: an uncompressed font is taken as well.
    std::ofstream(dir / "default8x16.psf", std::ios::binary)
        .write(reinterpret_cast<const char*>(small.data()),
               static_cast<std::streamsize>(small.size()));
    Font f16, f8;
    std::string error;
    EXPECT_FALSE(FontLoadAll(dir.string(), f16, f8, error));
    EXPECT_NE(error.find("8x8, not 8x16"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(FontLoad, GlyphsNoEightLineFontHasAreSqueezedFrom8x16)
{
    // The real 8x16 and 8x8 fonts, and a filler font that maps only "A": the
    // three code points cp865-8x8 lacks must come from the 8x16 glyphs.
    fs::path dir = fs::temp_directory_path() / ("quib-fonts-fill-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name : {"default8x16.psf.gz", "cp865-8x8.psf.gz"}) {
        fs::create_symlink(fs::path(kConsoleFontDir) / name, dir / name);
    }
    std::vector<std::vector<uint16_t>> table(256);
    table['A']                  = {'A'};
    std::vector<uint8_t> filler = MakePsf1(8, table);
    std::ofstream(dir / "iso01.f08.psf", std::ios::binary)
        .write(reinterpret_cast<const char*>(filler.data()),
               static_cast<std::streamsize>(filler.size()));
    Font f16, f8;
    std::string error;
    ASSERT_TRUE(FontLoadAll(dir.string(), f16, f8, error)) << error;
    for (int c : {0x9B, 0x9D, 0xAF}) {
        // Neither 8-line font maps these three, which leaves the last resort: the 16-line glyph
        // squeezed to 8 lines, and marked as such in source.
        EXPECT_EQ(f8.source[c], SourceScaled) << c;
        EXPECT_EQ(f8.glyphs[c], FontSqueeze(f16.glyphs[c])) << c;
    }
    EXPECT_EQ(f8.source['A'], SourcePrimary);
    fs::remove_all(dir);
}

TEST(FontLoad, SqueezeKeepsEveryStroke)
{
    std::array<uint8_t, kMaxGlyphHeight> tall{};
    tall[3]  = 0x81;  // a thin line on an odd row survives
    tall[8]  = 0xFF;
    tall[15] = 0x18;
    auto s   = FontSqueeze(tall);
    // Row r of the tall glyph lands in row r / 2: 3 goes to 1, 8 to 4 and 15 to 7. Taking only the
    // even rows would lose the first and the last of these.
    EXPECT_EQ(s[1], 0x81);
    EXPECT_EQ(s[4], 0xFF);
    EXPECT_EQ(s[7], 0x18);
    EXPECT_EQ(s[0] | s[2] | s[3] | s[5] | s[6] | s[8], 0);
}

TEST(FontLoad, FontDirFollowsTheEnvironment)
{
    const char* saved = std::getenv("QUIB_FONT_DIR");
    // The value is copied because setenv and unsetenv may invalidate the pointer from getenv.
    // Afterwards saved is only compared with null, to tell an unset variable from an empty one
    // when restoring.
    std::string keep  = saved != nullptr ? saved : "";
    setenv("QUIB_FONT_DIR", "/some/fonts", 1);
    EXPECT_EQ(FontDir(), "/some/fonts");
    // Set but empty is as unset: the built-in glyphs.
    setenv("QUIB_FONT_DIR", "", 1);
    EXPECT_EQ(FontDir(), "");
    unsetenv("QUIB_FONT_DIR");
    EXPECT_EQ(FontDir(), "");
    if (saved != nullptr) {
        setenv("QUIB_FONT_DIR", keep.c_str(), 1);
    } else {
        unsetenv("QUIB_FONT_DIR");
    }
}

}  // namespace
}  // namespace host::render
