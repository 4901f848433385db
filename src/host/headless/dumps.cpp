/*
 * Turns a display into text, raw memory, JSON or a PNG picture, and puts such results into files.
 * The first three are built as strings that the caller hands to WriteFileReplacing, while DumpPng
 * writes its own file. Both writers first ask DumpTarget how to treat the path, then either write
 * straight to it or fill a temporary file and rename it over the target. Failures come back as
 * false with the reason in the error string.
 */
#include "host/headless/dumps.h"

#include "host/headless/text_codec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef QUIB_HAVE_PNG_WRITER
#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "host/render_files/png_writer.h"
#endif

namespace host::headless {
namespace {

constexpr int kColumns = 80;

void AppendJsonString(std::string& out, const char* text)
{
    out += '"';
    for (const char* p = text; *p != '\0'; ++p) {
        uint8_t c = static_cast<uint8_t>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            AppendGlyphUtf8(out, c);  // DOS names are code page 437
        }
    }
    out += '"';
}

enum class Target { Replace, Direct, Refused };

// Regular files are replaced through a temporary file beside them (beside
// the file a symbolic link names); a pipe or device such as /dev/stdout is
// written straight; a directory is refused.
Target DumpTarget(const std::string& path, std::string& realPath, std::string& error)
{
    // Stays as given when the file is new or its links cannot be resolved.
    realPath = path;
    struct stat st {};
    // stat follows symbolic links, so the kind tested is that of the file a link names. A failure
    // for another reason than a missing file also counts as new; opening the temporary file then
    // reports what is wrong.
    if (::stat(path.c_str(), &st) != 0) {
        return Target::Replace;  // a new file
    }
    if (S_ISDIR(st.st_mode)) {
        error = "it is a directory";
        return Target::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        return Target::Direct;
    }
    // Renaming onto the link's own path would replace the link instead of the file it names.
    // realpath allocates the result, hence the free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved != nullptr) {
        realPath = resolved;
        std::free(resolved);
    }
    return Target::Replace;
}

// write may take only part of the data, as pipes often do, so the loop goes on from what is done,
// and repeats a call that a signal interrupted.
bool WriteAll(int fd, const std::string& data, std::string& error)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string DumpScreen(const Display& d)
{
    std::string out;
    if (d.textMemory == nullptr) {
        return out;
    }
    int rows = d.rows;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            // The display wraps inside the 64 KiB segment, whatever the start.
            uint16_t at = static_cast<uint16_t>((d.startAddress + row * kColumns + col) * 2);
            // Even offsets hold characters; the attributes between them are skipped. With start
            // address 32760, column 10 of the first row gives 65540, which wraps to 4.
            AppendGlyphUtf8(out, d.textMemory[at]);
        }
        out += '\n';
    }
    return out;
}

std::string DumpVram(const Display& d)
{
    // A missing display still gives a dump of full size, all zero.
    if (d.textMemory == nullptr) {
        return std::string(0x10000, '\0');
    }
    return std::string(reinterpret_cast<const char*>(d.textMemory), 0x10000);
}

std::string DumpState(const Display& d, uint64_t nowUs, size_t keysQueued)
{
    std::string o = "{";
    auto num      = [&](const char* name, uint64_t v, bool comma = true) {
        o += '"';
        o += name;
        o += "\":";
        o += std::to_string(v);
        if (comma) {
            o += ',';
        }
    };
    num("mode", d.videoMode);
    num("rows", d.rows);
    num("char_height", d.charHeight);
    num("crtc_start", d.startAddress);
    num("preset_row_scan", d.presetRowScan);
    o += "\"cursor\":{";
    // The BIOS counts from 0 and the dump from 1, so the top left corner is row 1, col 1.
    num("row", d.biosCursorRow + 1u);
    num("col", d.biosCursorCol + 1u);
    o += "\"visible\":";
    o += d.cursorEnabled ? "true" : "false";
    o += "},";
    num("cursor_address", d.cursorAddress);
    o += "\"blink\":";
    o += d.blinkEnabled ? "true," : "false,";
    num("dot_width", d.dotWidth);
    o += "\"dac\":[";
    // One flat array, three values a colour; without a DAC it keeps its length and holds zeros.
    for (int i = 0; i < 768; ++i) {
        o += std::to_string(d.dac != nullptr ? d.dac[i] : 0);
        o += i == 767 ? "]," : ",";
    }
    o += "\"attribute_palette\":[";
    for (int i = 0; i < 16; ++i) {
        o += std::to_string(d.attributePalette != nullptr ? d.attributePalette[i] : 0);
        o += i == 15 ? "]," : ",";
    }
    num("frames", d.frames);
    // The time is the caller's clock, not the display's own, and is cut to whole milliseconds:
    // 1999 gives 1.
    num("time_ms", nowUs / 1000);
    num("keys_waiting", static_cast<uint64_t>(d.keysWaiting));
    // Keys still in the host's queue, apart from those already in the BIOS ring.
    num("keys_queued", keysQueued);
    o += "\"cwd\":";
    // The extra zero byte ends the string even when the directory fills its field completely.
    char cwd[sizeof d.cwd + 1] = {};
    std::memcpy(cwd, d.cwd, sizeof d.cwd);
    AppendJsonString(o, cwd);
    o += "}\n";
    return o;
}

bool DumpPng(const Display& d, const std::string& path, std::string& error)
{
#ifdef QUIB_HAVE_PNG_WRITER
    std::string target;
    Target how = DumpTarget(path, target, error);
    if (how == Target::Refused) {
        return false;
    }
    if (!host::render::LoadFonts(error)) {
        return false;
    }
    const int width = host::render::RasterWidth(d);  // 640 with 8-dot characters
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * host::render::kHeight);
    host::render::Rasterize(d, pixels.data());
    if (how == Target::Direct) {
        return host::render::WritePng(path, pixels.data(), width, host::render::kHeight, error);
    }
    // Being in the target's folder keeps the rename within one file system, where it replaces the
    // old file in a single step. Until then the old picture is untouched.
    std::string temp = target + ".partial";
    if (!host::render::WritePng(temp, pixels.data(), width, host::render::kHeight, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
#else
    (void)d;
    (void)path;
    error = "this build has no PNG writer";
    return false;
#endif
}

bool WriteFileReplacing(const std::string& path, const std::string& data, std::string& error)
{
    std::string target;
    Target how = DumpTarget(path, target, error);
    if (how == Target::Refused) {
        return false;
    }
    if (how == Target::Direct) {
        // The path exists already, so nothing is created or truncated. Opening a named pipe waits
        // here until it has a reader.
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        bool ok = WriteAll(fd, data, error);
        ::close(fd);
        return ok;
    }
    std::string temp = target + ".partial";
    // O_TRUNC drops what an interrupted run may have left under this name.
    int fd           = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!WriteAll(fd, data, error)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // close can report a write error that came late, so it must succeed before the rename lets the
    // new data replace the old.
    if (::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace host::headless
