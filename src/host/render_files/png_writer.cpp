#include "host/render_files/png_writer.h"

#include "host/render/render.h"
#include "host/render/render_internal.h"
#include "host/render_files/png_sink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host::render {

namespace {

constexpr int kMaxPngSide = 1 << 16;
// ANSI art is flat colour in long runs: the fastest zlib level keeps files
// small and the dump quick.
constexpr int kPngCompressionLevel = 1;
constexpr int kMaxPaletteColours   = 256;

// The colours of an image, when it has at most 256 (a text screen has 16 at
// most): the PNG is then written as palette indices, 4 bits a pixel for a
// text screen, which gives zlib a sixth of the bytes of 24-bit RGB, and zlib
// is most of a dump's time.
class Palette {
  public:
    // Open addressing on the colour; 0 marks a free slot, so an image holding
    // colour 0 (transparent black, which the rasteriser never gives) stays RGB.
    // A glyph row flips between two colours at every stroke, which a
    // "same as the last pixel" test would mispredict; instead every pixel
    // is looked up, and its home slot almost always holds it.
    bool Build(const uint32_t* pixels, size_t count)
    {
        for (size_t i = 0; i < count; i++) {
            uint32_t p = pixels[i];
            if ((keys[Home(p)] != p || p == 0) && !Insert(p)) {
                return false;
            }
        }
        return true;
    }
    int BitDepth() const
    {
        size_t n = colours.size();
        return n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    }
    // One row of pixels as packed indices, the first pixel in the high bits.
    void PackRow(const uint32_t* src, int width, png_byte* dst) const
    {
        const int depth   = BitDepth();
        const int perByte = 8 / depth;
        int bits          = 0;
        int filled        = 0;
        for (int x = 0; x < width; x++) {
            bits = bits << depth | Index(src[x]);
            if (++filled == perByte) {
                *dst++ = static_cast<png_byte>(bits);
                bits   = 0;
                filled = 0;
            }
        }
        if (filled != 0) {
            *dst = static_cast<png_byte>(bits << (8 - filled * depth));
        }
    }

    std::vector<uint32_t> colours;  // 0xAARRGGBB, in order of appearance

  private:
    static constexpr size_t kSlots = 1024;
    static size_t Home(uint32_t p)
    {
        return (p * 2654435761u) >> 22;
    }
    size_t Slot(uint32_t p) const
    {
        size_t slot = Home(p);
        while (keys[slot] != 0 && keys[slot] != p) {
            slot = (slot + 1) % kSlots;
        }
        return slot;
    }
    bool Insert(uint32_t p)
    {
        if (p == 0) {
            return false;
        }
        size_t slot = Slot(p);
        if (keys[slot] == p) {
            return true;  // past its home slot
        }
        if (colours.size() == kMaxPaletteColours) {
            return false;
        }
        keys[slot]   = p;
        values[slot] = static_cast<uint8_t>(colours.size());
        colours.push_back(p);
        return true;
    }
    uint8_t Index(uint32_t p) const
    {
        size_t home = Home(p);
        return keys[home] == p ? values[home] : values[Slot(p)];
    }
    std::array<uint32_t, kSlots> keys{};
    std::array<uint8_t, kSlots> values{};
};

// Where the rows of an image come from: a whole buffer of colours, or the
// display drawn a band of scan lines at a time as palette indices (the
// rasteriser draws index i for text colour i), so that a picture of 205 rows
// needs no buffer of its size, each band is still in the cache when it is
// encoded, and no colour has to be looked up.
class RowSource {
  public:
    static constexpr int kBandLines = 32;

    RowSource(const uint32_t* pixels, int width, int height)
        : width(width), height(height), pixels(pixels)
    {
    }
    RowSource(const Display& display, int firstLine, int lineCount)
        : width(RasterWidth(display)), height(lineCount), display(&display), firstLine(firstLine),
          band(static_cast<size_t>(width) * kBandLines)
    {
    }
    const uint32_t* Row(int y)
    {
        if (pixels != nullptr) {
            return pixels + static_cast<size_t>(y) * width;
        }
        if (y < bandFirst || y >= bandFirst + kBandLines) {
            static constexpr uint32_t kIndices[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                      8, 9, 10, 11, 12, 13, 14, 15};
            bandFirst                              = y;
            DrawLines(*display, kIndices, firstLine + y, std::min(kBandLines, height - y),
                      band.data(), width);
        }
        return band.data() + static_cast<size_t>(y - bandFirst) * width;
    }
    const uint32_t* Pixels() const
    {
        return pixels;
    }
    const Display* DisplayDrawn() const
    {
        return display;
    }

    const int width;
    const int height;

  private:
    const uint32_t* pixels = nullptr;
    const Display* display = nullptr;
    int firstLine          = 0;
    int bandFirst          = -kBandLines;
    std::vector<uint32_t> band;
};

// How an image goes into the file, prepared before libpng's setjmp so that
// nothing changes under it: 24-bit RGB, colours looked up in a palette, or
// the display's 16 colours drawn as indices, 4 bits a pixel.
enum class PngKind { Rgb, Lookup, Indices };

struct Encoding {
    PngKind kind = PngKind::Rgb;
    int depth    = 8;
    Palette colours;
    std::vector<png_color> entries;
    std::vector<png_byte> row;
};

// libpng reports errors by longjmp, so nothing with a destructor is created
// after the setjmp.
bool EncodeRows(FILE* file, RowSource& source, Encoding& e, std::string& error)
{
    PngSink sink;
    sink.file       = file;
    png_structp png = PngCreateWriter(sink);
    png_infop info  = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = sink.message;
        return false;
    }
    const bool palette = e.kind != PngKind::Rgb;
    png_set_IHDR(png, info, source.width, source.height, e.depth,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, e.entries.data(), static_cast<int>(e.entries.size()));
    }
    png_set_compression_level(png, kPngCompressionLevel);
    // Indices are no quantities to take differences of; RGB rows repeat the
    // row above often enough for Up to pay.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, palette ? PNG_FILTER_NONE : PNG_FILTER_UP);
    png_write_info(png, info);
    for (int y = 0; y < source.height; y++) {
        const uint32_t* src = source.Row(y);
        png_byte* dst       = e.row.data();
        if (e.kind == PngKind::Indices) {
            // Two pixels a byte, the first in the high half (both widths are even).
            for (int x = 0; x < source.width; x += 2) {
                dst[x / 2] = static_cast<png_byte>(src[x] << 4 | src[x + 1]);
            }
        } else if (e.kind == PngKind::Lookup) {
            e.colours.PackRow(src, source.width, dst);
        } else {
            for (int x = 0; x < source.width; x++) {
                uint32_t p = src[x];
                dst[0]     = static_cast<png_byte>(p >> 16);
                dst[1]     = static_cast<png_byte>(p >> 8);
                dst[2]     = static_cast<png_byte>(p);
                dst += 3;
            }
        }
        png_write_row(png, e.row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool EncodePng(FILE* file, RowSource& source, std::string& error)
{
    Encoding e;
    std::vector<uint32_t> colours;
    if (source.DisplayDrawn() != nullptr) {
        colours.resize(16);
        TextColours(*source.DisplayDrawn(), colours.data());
        e.kind  = PngKind::Indices;
        e.depth = 4;
    } else if (e.colours.Build(source.Pixels(), static_cast<size_t>(source.width) *
                                                    static_cast<size_t>(source.height))) {
        colours = e.colours.colours;
        e.kind  = PngKind::Lookup;
        e.depth = e.colours.BitDepth();
    }
    for (uint32_t c : colours) {
        e.entries.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                             static_cast<png_byte>(c)});
    }
    size_t bits = static_cast<size_t>(source.width) * (e.kind == PngKind::Rgb ? 24 : e.depth);
    e.row.resize((bits + 7) / 8);
    return EncodeRows(file, source, e, error);
}

// A regular file is replaced only once the new one is complete, so a failed
// dump leaves what was there; a device or pipe is written directly.
bool WriteImage(const std::string& path, RowSource& source, std::string& error)
{
    struct stat st {};
    bool direct = stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    std::string target = direct ? path : path + ".partial-" + std::to_string(getpid());
    int fd             = direct ? open(path.c_str(), O_WRONLY | O_CLOEXEC)
                                : open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    std::string why;
    bool ok = EncodePng(file, source, why);
    if (std::fclose(file) != 0 && ok) {
        ok  = false;
        why = std::strerror(errno);
    }
    if (ok && !direct && std::rename(target.c_str(), path.c_str()) != 0) {
        ok  = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        if (!direct) {
            unlink(target.c_str());
        }
        error = "cannot write " + path + ": " + why;
    }
    return ok;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxPngSide ||
        height > kMaxPngSide) {
        error = "cannot write " + path + ": bad image size";
        return false;
    }
    RowSource source(pixels, width, height);
    return WriteImage(path, source, error);
}

bool WriteRowsPng(const std::string& path, const Display& display, int firstRow, int rowCount,
                  std::string& error)
{
    int height = display.charHeight <= 8 ? 8 : 16;
    if (display.textMemory == nullptr || display.attributePalette == nullptr ||
        display.dac == nullptr || firstRow < 0 || rowCount <= 0 ||
        rowCount > kMaxPngSide / height) {
        error = "cannot write " + path + ": bad image size";
        return false;
    }
    RowSource source(display, firstRow * height, rowCount * height);
    return WriteImage(path, source, error);
}

}  // namespace host::render
