/*
 * Draws 256 code page 437 glyphs from an outline font into one-byte-wide bitmaps. RenderCp437
 * checks the file and the font's cell, then finds each glyph through GlyphIndex, tests its outline
 * against the pixel grid, renders it and copies the set pixels. The first problem ends the work
 * with a reason in error, and out may then hold the glyphs drawn up to that point.
 */
#include "fontgen/outline_font.h"

#include "host/cp437.h"

#include <sys/stat.h>

namespace fontgen {
namespace {

constexpr off_t kMaxFontFileBytes = 16 << 20;

// One FreeType library and face, released however the drawing ends.
struct Face {
    FT_Library library = nullptr;
    FT_Face face       = nullptr;
    ~Face()
    {
        // The face goes first because closing the library also destroys the faces it still owns.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

std::string Hex(int c)
{
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[(c >> 4) & 15], digits[c & 15]} + "h";
}

// True when every point of the scaled outline lies on a pixel corner, as a
// pixel font's do at its own size and at no smaller one.
bool OnPixelGrid(const FT_Outline& outline)
{
    // Coordinates are in 1/64 pixel, so the low six bits are the fraction: 640 is exactly 10
    // pixels and passes, 650 leaves 10 and fails. An outline without points, such as a space,
    // passes.
    for (int i = 0; i < outline.n_points; i++) {
        if ((outline.points[i].x & 63) != 0 || (outline.points[i].y & 63) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

FT_UInt GlyphIndex(FT_Face face, uint8_t c)
{
    // Room for the code point itself, up to 6 aliases and the extra plain space, 8 in all.
    char32_t wanted[8];
    wanted[0] = host::Cp437ToUnicode(c);
    int n     = 1 + host::Cp437Aliases(c, wanted + 1, 6);
    if (wanted[0] == 0x00A0) {
        wanted[n++] = 0x0020;
    }
    for (int i = 0; i < n; i++) {
        // The exact code point is tried before its look-alikes, and index 0 is FreeType's answer
        // for a character the face lacks.
        FT_UInt g = FT_Get_Char_Index(face, wanted[i]);
        if (g != 0) {
            return g;
        }
    }
    return 0;
}

bool RenderCp437(const std::string& path, int height, GlyphTable& out, std::string& error)
{
    out = GlyphTable{};
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "font " + path + " is missing (install the fonts-pc package)";
        return false;
    }
    if (st.st_size > kMaxFontFileBytes) {
        error = "font " + path + " is too large for a pixel font";
        return false;
    }
    // The upper limit also keeps row within the glyph table, since rows are later checked against
    // height alone.
    if (height < 1 || height > kMaxGlyphHeight) {
        error = "glyph height " + std::to_string(height) + " is out of range";
        return false;
    }
    Face f;
    if (FT_Init_FreeType(&f.library) != 0) {
        error = "cannot start FreeType";
        return false;
    }
    if (FT_New_Face(f.library, path.c_str(), 0, &f.face) != 0 || !FT_IS_SCALABLE(f.face)) {
        error = "font " + path + " is not an outline font FreeType can read";
        return false;
    }
    FT_Face face = f.face;
    // The native size: ascent plus descent is one cell, and the cell's top
    // edge sits on a whole pixel.
    const long units = face->ascender - face->descender;
    // With ascender 1536, descender -512 and height 16, units is 2048 and 24576 divides evenly,
    // giving an ascent of 12 lines; an ascender of 1500 with descender -548 would leave a
    // remainder and fail. Testing units first keeps zero out of the modulo. The em must equal the
    // cell because FT_Set_Pixel_Sizes scales the em to height.
    if (units <= 0 || face->units_per_EM != units || (face->ascender * height) % units != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) != 0) {
        error = "font " + path + " has no cell of " + std::to_string(height) + " lines";
        return false;
    }
    const int ascent = static_cast<int>(face->ascender * height / units);
    out.height       = height;
    for (int c = 0; c < 256; c++) {
        const std::string what = "font " + path + ": glyph " + Hex(c);
        FT_UInt g              = GlyphIndex(face, static_cast<uint8_t>(c));
        if (g == 0) {
            error = what + " is missing";
            return false;
        }
        // Hinting could move points and hide a wrong size, and an embedded bitmap would arrive
        // without an outline to test.
        if (FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            error = what + " cannot be drawn";
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        // Has to come before FT_Render_Glyph, which replaces the slot's outline image with a
        // bitmap.
        if (!OnPixelGrid(slot->outline)) {
            error = what + " has edges between pixels at " + std::to_string(height) +
                    " lines: not the font's size";
            return false;
        }
        // The advance is in 1/64 pixel too, so 8 pixels is 512.
        if (slot->advance.x != kGlyphWidth * 64) {
            error = what + " is not " + std::to_string(kGlyphWidth) + " pixels wide";
            return false;
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 ||
            slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            error = what + " cannot be drawn";
            return false;
        }
        const FT_Bitmap& b = slot->bitmap;
        for (int r = 0; r < static_cast<int>(b.rows); r++) {
            // Rows are pitch bytes apart, which may be more than the width needs because of
            // padding.
            const uint8_t* line = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
            for (int x = 0; x < static_cast<int>(b.width); x++) {
                if (((line[x / 8] >> (7 - x % 8)) & 1) == 0) {
                    continue;
                }
                // bitmap_top is the height of the bitmap's top row above the baseline: with ascent
                // 12 and bitmap_top 10, the bitmap starts on row 2 of the cell. Only set pixels
                // get this far, so blank margins outside the cell do no harm.
                int row = ascent - slot->bitmap_top + r;
                int col = slot->bitmap_left + x;
                if (row < 0 || row >= height || col < 0 || col >= kGlyphWidth) {
                    error = what + " reaches outside its cell";
                    return false;
                }
                out.glyphs[c][row] |= static_cast<uint8_t>(0x80 >> col);
            }
        }
    }
    return true;
}

}  // namespace fontgen
