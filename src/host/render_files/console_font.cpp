#include "host/render_files/console_font.h"

#include "host/cp437.h"
#include "host/render/render.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

namespace host::render {
namespace {

constexpr uint8_t kPsf1Magic[2]         = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4]         = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t kPsf1Mode512          = 0x01;
constexpr uint8_t kPsf1ModeHasTab       = 0x02;
constexpr uint8_t kPsf1ModeHasSeq       = 0x04;
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr int kMaxPsfGlyphs             = 65536;
constexpr int kMaxPsfSide               = 64;
constexpr size_t kMaxFontFileBytes      = 4 << 20;

// How a source font's glyphs are found: through the Unicode table the file
// carries, or, for a file without one, through the code page it is drawn in.
enum FontLayout { LayoutOwnTable, LayoutCp865 };

struct FontFile {
    const char* name;  // without .psf.gz
    int height;
    FontLayout layout;
};

// 8x16: console-data's default8x16, the VGA glyphs, all 256 of code page 437.
// 8x8: console-data's cp865-8x8 holds the VGA 8x8 glyphs in code page 865
// order but no Unicode table; iso01.f08, from the same family and with a
// table, supplies the three glyphs where code page 865 differs from 437.
// console-setup's *-VGA8 fonts would map more code points by their tables, but
// their tables point the Greek letters and the double box lines at wrong glyphs.
constexpr std::array<FontFile, 3> kFontFiles = {
    {
     {"default8x16", 16, LayoutOwnTable},
     {"cp865-8x8", 8, LayoutCp865},
     {"iso01.f08", 8, LayoutOwnTable},
     }
};

uint32_t ReadLe32(std::span<const uint8_t> d, size_t at)
{
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Sorts the listed pairs by code point, keeping the first glyph of each.
void FinishTable(std::vector<std::pair<char32_t, int>>& t)
{
    std::stable_sort(t.begin(), t.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    t.erase(std::unique(t.begin(), t.end(),
                        [](const auto& a, const auto& b) { return a.first == b.first; }),
            t.end());
}

bool ParsePsf1(std::span<const uint8_t> d, PsfFont& f, std::string& error)
{
    uint8_t mode  = d[2];
    f.width       = 8;
    f.height      = d[3];
    f.bytesPerRow = 1;
    f.glyphCount  = (mode & kPsf1Mode512) ? 512 : 256;
    if (f.height < 1 || f.height > kMaxPsfSide) {
        error = "bad PSF1 glyph height " + std::to_string(f.height);
        return false;
    }
    size_t glyphBytes = static_cast<size_t>(f.glyphCount) * f.height;
    if (4 + glyphBytes > d.size()) {
        error = "PSF1 font is truncated";
        return false;
    }
    f.bitmaps.assign(d.begin() + 4, d.begin() + 4 + glyphBytes);
    if ((mode & (kPsf1ModeHasTab | kPsf1ModeHasSeq)) == 0) {
        return true;
    }
    // Each glyph lists 16-bit code points up to FFFFh; FFFEh starts the
    // combining sequences, which a single byte cannot show.
    size_t at = 4 + glyphBytes;
    for (int g = 0; g < f.glyphCount; g++) {
        bool sequence = false;
        for (;;) {
            if (at + 2 > d.size()) {
                error = "PSF1 Unicode table is truncated";
                return false;
            }
            uint16_t u = d[at] | (d[at + 1] << 8);
            at += 2;
            if (u == 0xFFFF) {
                break;
            }
            if (u == 0xFFFE) {
                sequence = true;
            } else if (!sequence) {
                f.unicode.emplace_back(u, g);
            }
        }
    }
    return true;
}

// One UTF-8 character at d[at]; false on a malformed or truncated one.
bool DecodeUtf8(std::span<const uint8_t> d, size_t& at, char32_t& u)
{
    uint8_t b = d[at];
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0 || at + 1 + extra > d.size()) {
        return false;
    }
    u = extra == 0 ? b : b & (0x3F >> extra);
    for (int i = 1; i <= extra; i++) {
        uint8_t c = d[at + i];
        if ((c & 0xC0) != 0x80) {
            return false;
        }
        u = (u << 6) | (c & 0x3F);
    }
    at += 1 + extra;
    return u <= 0x10FFFF;
}

bool ParsePsf2(std::span<const uint8_t> d, PsfFont& f, std::string& error)
{
    if (d.size() < 32) {
        error = "PSF2 header is truncated";
        return false;
    }
    uint32_t headerSize = ReadLe32(d, 8);
    uint32_t flags      = ReadLe32(d, 12);
    uint32_t length     = ReadLe32(d, 16);
    uint32_t charSize   = ReadLe32(d, 20);
    uint32_t height     = ReadLe32(d, 24);
    uint32_t width      = ReadLe32(d, 28);
    if (width < 1 || width > kMaxPsfSide || height < 1 || height > kMaxPsfSide || length < 1 ||
        length > kMaxPsfGlyphs || headerSize < 32) {
        error = "bad PSF2 header";
        return false;
    }
    f.width       = static_cast<int>(width);
    f.height      = static_cast<int>(height);
    f.bytesPerRow = (f.width + 7) / 8;
    f.glyphCount  = static_cast<int>(length);
    if (charSize != static_cast<uint32_t>(f.bytesPerRow * f.height)) {
        error = "bad PSF2 glyph size";
        return false;
    }
    uint64_t end = static_cast<uint64_t>(headerSize) + static_cast<uint64_t>(length) * charSize;
    if (end > d.size()) {
        error = "PSF2 font is truncated";
        return false;
    }
    f.bitmaps.assign(d.begin() + headerSize, d.begin() + static_cast<size_t>(end));
    if ((flags & kPsf2HasUnicodeTable) == 0) {
        return true;
    }
    // Each glyph lists UTF-8 characters up to FFh; FEh starts the sequences.
    size_t at = static_cast<size_t>(end);
    for (int g = 0; g < f.glyphCount; g++) {
        bool sequence = false;
        for (;;) {
            if (at >= d.size()) {
                error = "PSF2 Unicode table is truncated";
                return false;
            }
            if (d[at] == 0xFF) {
                at++;
                break;
            }
            if (d[at] == 0xFE) {
                at++;
                sequence = true;
                continue;
            }
            char32_t u = 0;
            if (!DecodeUtf8(d, at, u)) {
                error = "bad UTF-8 in the PSF2 Unicode table";
                return false;
            }
            if (!sequence) {
                f.unicode.emplace_back(u, g);
            }
        }
    }
    return true;
}

// Code page 865 is 437 but for three glyphs (o and O with a stroke, the
// currency sign) where 437 has the cent, the yen and the right guillemets.
char32_t Cp865ToUnicode(uint8_t c)
{
    switch (c) {
    case 0x9B: return 0x00F8;
    case 0x9D: return 0x00D8;
    case 0xAF: return 0x00A4;
    default: return Cp437ToUnicode(c);
    }
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Loads one listed font, checking it has the size the rasteriser draws.
bool LoadListed(const std::string& dir, const FontFile& file, PsfFont& font, std::string& error)
{
    std::string base = dir + "/" + file.name;
    std::string path = base + ".psf.gz";
    if (!FileExists(path) && FileExists(base + ".psf")) {
        path = base + ".psf";
    }
    if (!FileExists(path)) {
        error = "console font " + path +
                " is missing (QUIB_FONT_DIR names a folder without it; unset it for the "
                "built-in VGA glyphs)";
        return false;
    }
    std::string why;
    if (!PsfLoad(path, font, why)) {
        error = "console font " + path + ": " + why;
        return false;
    }
    if (font.width != 8 || font.height != file.height) {
        error = "console font " + path + " is " + std::to_string(font.width) + "x" +
                std::to_string(font.height) + ", not 8x" + std::to_string(file.height);
        return false;
    }
    if (file.layout == LayoutCp865) {
        font.unicode.clear();
        for (int g = 0; g < 256 && g < font.glyphCount; g++) {
            font.unicode.emplace_back(Cp865ToUnicode(static_cast<uint8_t>(g)), g);
        }
        FinishTable(font.unicode);
    } else if (font.unicode.empty()) {
        error = "console font " + path + " has no Unicode table";
        return false;
    }
    return true;
}

// The glyph of byte c in font, by its code point or a look-alike; -1 if none.
int GlyphForByte(const PsfFont& font, uint8_t c)
{
    char32_t wanted[8];
    wanted[0] = Cp437ToUnicode(c);
    int n     = 1 + Cp437Aliases(c, wanted + 1, 6);
    if (wanted[0] == 0x00A0) {
        wanted[n++] = 0x0020;  // a font without the no-break space: FFh is blank anyway
    }
    for (int i = 0; i < n; i++) {
        int g = PsfGlyphFor(font, wanted[i]);
        if (g >= 0) {
            return g;
        }
    }
    return -1;
}

}  // namespace

bool PsfParse(std::span<const uint8_t> data, PsfFont& font, std::string& error)
{
    font    = PsfFont{};
    bool ok = false;
    if (data.size() >= 4 && data[0] == kPsf1Magic[0] && data[1] == kPsf1Magic[1]) {
        ok = ParsePsf1(data, font, error);
    } else if (data.size() >= 4 && std::equal(kPsf2Magic, kPsf2Magic + 4, data.begin())) {
        ok = ParsePsf2(data, font, error);
    } else {
        error = "not a PSF font";
    }
    if (!ok) {
        font = PsfFont{};
        return false;
    }
    FinishTable(font.unicode);
    return true;
}

bool PsfLoad(const std::string& path, PsfFont& font, std::string& error)
{
    // gzread passes a file that is not compressed through unchanged.
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = std::strerror(errno != 0 ? errno : ENOMEM);
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[16384];
    for (;;) {
        int n = gzread(in, chunk, sizeof chunk);
        if (n < 0) {
            int code        = 0;
            const char* why = gzerror(in, &code);
            error           = code == Z_ERRNO ? std::strerror(errno) : why;
            gzclose(in);
            return false;
        }
        if (n == 0) {
            break;
        }
        if (data.size() + n > kMaxFontFileBytes) {
            error = "file is too large for a console font";
            gzclose(in);
            return false;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    gzclose(in);
    return PsfParse(data, font, error);
}

int PsfGlyphFor(const PsfFont& font, char32_t u)
{
    auto it = std::lower_bound(font.unicode.begin(), font.unicode.end(), u,
                               [](const auto& p, char32_t v) { return p.first < v; });
    if (it == font.unicode.end() || it->first != u || it->second >= font.glyphCount) {
        return -1;
    }
    return it->second;
}

std::string FontDir()
{
    const char* dir = std::getenv("QUIB_FONT_DIR");
    return dir != nullptr ? dir : "";
}

bool FontLoadAll(const std::string& dir, Font& font16, Font& font8, std::string& error)
{
    Font built[2];
    built[0].height = 16;
    built[1].height = 8;
    for (const FontFile& file : kFontFiles) {
        PsfFont psf;
        if (!LoadListed(dir, file, psf, error)) {
            return false;
        }
        Font& out  = built[file.height == 16 ? 0 : 1];
        bool first = &file == &kFontFiles[0] || (&file)[-1].height != file.height;
        for (int c = 0; c < 256; c++) {
            if (out.source[c] != SourceMissing) {
                continue;
            }
            int g = GlyphForByte(psf, static_cast<uint8_t>(c));
            if (g < 0) {
                continue;
            }
            const uint8_t* rows = psf.bitmaps.data() + static_cast<size_t>(g) * psf.height;
            std::copy(rows, rows + psf.height, out.glyphs[c].begin());
            out.source[c] = first ? SourcePrimary : SourceFill;
        }
    }
    // What no 8-line font has, the 8x16 glyph squeezed gives.
    for (int c = 0; c < 256; c++) {
        if (built[1].source[c] == SourceMissing && built[0].source[c] != SourceMissing) {
            built[1].glyphs[c] = FontSqueeze(built[0].glyphs[c]);
            built[1].source[c] = SourceScaled;
        }
    }
    font16 = built[0];
    font8  = built[1];
    return true;
}

bool LoadFonts(std::string& error)
{
    const std::string dir = FontDir();
    if (dir.empty()) {
        return true;  // the rasteriser draws with the built-in glyphs unless told otherwise
    }
    Font font16;
    Font font8;
    if (!FontLoadAll(dir, font16, font8, error)) {
        return false;
    }
    UseFonts(font16, font8);
    return true;
}

}  // namespace host::render
