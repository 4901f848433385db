#include "render_cli/picture_render.h"

#include "ansi/ansi_screen.h"
#include "dos/runtime.h"
#include "host/cp437.h"
#include "host/headless/headless_host.h"
#include "host/render/render.h"
#include "host/render/render_internal.h"
#include "host/render_files/console_font.h"
#include "pc/dos_host_fs.h"
#include "pc/dos_names.h"
#include "pc/dos_paths.h"
#include "pc/machine.h"
#include "render_cli/indexed_png.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/art_viewer.h"
#include "viewer/picture_loader.h"
#include "viewer/sauce_flags.h"
#include "viewer/tall_picture.h"
#include "viewer/viewer_state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// DOS sizes are 32-bit: a larger file has no size for DOS, and its SAUCE
// record (at the end) cannot be reached.
constexpr uint64_t kDosFileLimit = 0xFFFFFFFFu;
// Scan lines drawn at a time: a few text rows, still in the cache when packed.
constexpr int kBandLines  = 32;
constexpr int kScreenRows = 25;

struct RenderState {
    std::unique_ptr<host::headless::HeadlessHost> host;
    std::string folder;  // the folder drive C: is on, empty before the first power-on
    std::unordered_map<std::string, std::string> dosNames;  // host name -> 8.3 name
    bool listed      = false;                               // dosNames holds the folder
    bool fontsLoaded = false;
    bool fresh       = false;  // no picture loaded since the power-on
};
RenderState state;

// The PC as the viewer starts it, drive C: on `folder` (named relatively,
// so that no character of the folder's name can be taken for the drive
// map's syntax), and the names DOS gives the folder's entries.
bool PowerOn(const std::string& folder, std::string& error)
{
    if (state.host && state.folder == folder) {
        return true;
    }
    if (state.host) {
        pc::PcPowerOff();
    }
    state.folder.clear();
    state.host = std::make_unique<host::headless::HeadlessHost>();
    pc::PowerOnOptions options;
    options.drives      = "C=.";
    options.startFolder = folder;
    // The pictures' names were looked up before; the images written beside
    // them must not make every next open list the folder again.
    options.keepListings = true;
    std::string warning;
    if (!pc::PcPowerOn(*state.host, options, error, warning)) {
        return false;
    }
    if (!state.fontsLoaded && !host::render::LoadFonts(error)) {
        return false;
    }
    state.fontsLoaded = true;
    PipeInit();
    ConsoleInit();
    AnsiInit();
    DosRuntimeInit();
    ViewerStateInit();
    state.dosNames.clear();
    state.listed = false;
    state.fresh  = true;
    state.folder = folder;
    return true;
}

// What the host says about the input before DOS reads it: DOS reads a file
// it cannot open as empty, so the reason is found here. The SAUCE record of
// a plain file is read on the way (its bytes are the same through DOS).
bool CheckInput(const RenderJob& job, SauceRecord& record, uint32_t& size, std::string& error)
{
    std::string path = job.folder + "/" + job.entry;
    int fd           = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        error = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = "is a folder (-r draws the pictures in it)";
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
    } else if (job.member.empty() && st.st_size == 0) {
        error = "empty file: nothing to draw";
    } else if (static_cast<uint64_t>(st.st_size) > kDosFileLimit) {
        error = "larger than 4 GiB, more than DOS can read";
    } else {
        size = static_cast<uint32_t>(st.st_size);
        if (job.member.empty() && st.st_size > kSauceRecordBytes &&
            pread(fd, record.data(), record.size(), st.st_size - kSauceRecordBytes) !=
                kSauceRecordBytes) {
            record = SauceRecord{};
        }
        close(fd);
        return true;
    }
    close(fd);
    return false;
}

// The job's DOS path on drive C:, the member's parts after its pack's name.
bool DosPathOf(const RenderJob& job, std::string& dos)
{
    if (IsOwnDosName(job.entry)) {
        dos = job.entry;
    } else {
        if (!state.listed) {
            std::vector<pc::DosEntry> entries;
            // The picture's folder is drive C:'s root.
            pc::DosPath root;
            root.drive = 2;
            if (pc::DosListDirectory(root, entries) != 0) {
                return false;
            }
            for (const pc::DosEntry& e : entries) {
                state.dosNames.emplace(e.hostName, e.dosName);
            }
            state.listed = true;
        }
        auto found = state.dosNames.find(job.entry);
        if (found == state.dosNames.end()) {
            return false;
        }
        dos = found->second;
    }
    if (!job.member.empty()) {
        dos += '\\';
        for (char c : job.member) {
            dos += c == '/' ? '\\' : c;
        }
    }
    return true;
}

// The rows of the picture in the memory they were loaded into: text memory
// from its first cell, or the tall buffer shown through the text memory ring.
// Lines are drawn a band at a time as the 16 colour indices and packed two
// pixels a byte, each pixel `scale` times.
class PackedLines {
  public:
    PackedLines(const host::Display& display, bool tall, int firstRow, int scale)
        : display(display), tall(tall), firstRow(firstRow), scale(scale)
    {
        this->display.frames        = 0;  // blinking characters in their visible phase
        this->display.cursorEnabled = false;
        this->display.presetRowScan = 0;
        height                      = display.charHeight <= 8 ? 8 : 16;
        width                       = host::render::RasterWidth(display);
        lineBytes                   = static_cast<size_t>(width * scale / 2);
        band.resize(static_cast<size_t>(width) * kBandLines);
        packed.resize(lineBytes * kBandLines);
    }
    int Width() const
    {
        return width;
    }
    int Height() const
    {
        return height;
    }
    size_t LineBytes() const
    {
        return lineBytes;
    }
    // Picture line `line` (from 0 at firstRow's top), packed.
    const uint8_t* Line(int line)
    {
        if (line < bandFirst || line >= bandFirst + kBandLines) {
            DrawBand(line - line % height);
        }
        return packed.data() + static_cast<size_t>(line - bandFirst) * lineBytes;
    }

  private:
    void DrawBand(int first)
    {
        bandFirst = first;
        int row   = firstRow + first / height;  // from 1
        int rows  = kBandLines / height;
        if (tall) {
            TallShowRows(row, row + rows - 1);
            display.startAddress = TallRingCell(static_cast<uint32_t>(row));
        } else {
            display.startAddress = static_cast<uint16_t>((row - 1) * kAnsiColumns);
        }
        static constexpr uint32_t kIndices[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                  8, 9, 10, 11, 12, 13, 14, 15};
        host::render::DrawLines(display, kIndices, 0, kBandLines, band.data(), width);
        const uint32_t* src = band.data();
        uint8_t* dst        = packed.data();
        const size_t pixels = band.size();
        if (scale == 1) {
            for (size_t x = 0; x < pixels; x += 2) {
                *dst++ = static_cast<uint8_t>(src[x] << 4 | src[x + 1]);
            }
            return;
        }
        // Pixel x of an image line shows pixel x / scale of the picture's line.
        for (int y = 0; y < kBandLines; ++y, src += width) {
            for (int x = 0; x < width * scale; x += 2) {
                *dst++ = static_cast<uint8_t>(src[x / scale] << 4 | src[(x + 1) / scale]);
            }
        }
    }

    host::Display display;
    bool tall        = false;
    int firstRow     = 1;
    int scale        = 1;
    int height       = 16;
    int width        = 720;
    size_t lineBytes = 360;
    int bandFirst    = -kBandLines;
    std::vector<uint32_t> band;
    std::vector<uint8_t> packed;
};

std::string Trimmed(const uint8_t* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != 0) {
        ++n;
    }
    while (n > 0 && field[n - 1] == ' ') {
        --n;
    }
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        host::AppendCp437AsUtf8(out, field[i]);
    }
    return out;
}

}  // namespace

bool IsOwnDosName(std::string_view hostName)
{
    // An upper-case 8.3 name sorts before every other spelling of it, and
    // aliases all hold a '~': nothing can have taken the name before it.
    return pc::DosIsValidShortName(hostName) && pc::DosUpper(hostName) == hostName &&
           hostName.find('~') == std::string_view::npos;
}

int ImageHeight(int lines, int width, int scale, bool aspect)
{
    if (!aspect) {
        return lines * scale;
    }
    // 400 lines fill a 4:3 screen as tall as 3/4 of the width.
    int64_t stretched = int64_t{lines} * scale * width * 3;
    return static_cast<int>((stretched + 800) / 1600);
}

int SourceLine(int y, int lines, int imageHeight)
{
    return static_cast<int>(int64_t{y} * lines / imageHeight);
}

SauceTexts SauceTextsOf(const std::array<uint8_t, 128>& record)
{
    SauceTexts texts;
    if (std::memcmp(record.data(), "SAUCE00", 7) == 0) {
        texts.title  = Trimmed(record.data() + 7, 35);
        texts.author = Trimmed(record.data() + 42, 20);
    }
    return texts;
}

RenderResult RenderPicture(const RenderJob& job, const RenderOptions& options)
{
    RenderResult result;
    struct stat existing {};
    if (options.keepExisting && lstat(job.output.c_str(), &existing) == 0) {
        result.outcome = RenderOutcome::RenderKept;
        return result;
    }
    SauceRecord record{};
    uint32_t size = 0;
    if (!CheckInput(job, record, size, result.message)) {
        return result;
    }
    std::string dos;
    if (!PowerOn(job.folder, result.message)) {
        return result;
    }
    if (!DosPathOf(job, dos)) {
        result.message = "DOS does not see this file";
        return result;
    }
    // The SAUCE-aware viewer reads the record through DOS, and a member
    // has no bytes on the host; each DOS open lists the folder, so a plain
    // picture's record is the one read on the host.
    if (options.sauce || !job.member.empty()) {
        record = SauceRecord{};
        if (!SauceReadRecord(dos, record, size)) {
            record = SauceRecord{};
        }
    }

    // The viewer's load step, with what the options ask of the display.
    SauceDisplay display;
    ViewMode mode = options.fiftyRows ? kViewMode80x50 : kViewMode80x25;
    if (options.sauce) {
        display = SauceDisplayOf(record, size);
        if (display.fontMode != 0) {
            mode = display.fontMode;
        }
    }
    display.iceColours = display.iceColours || options.ice;
    display.eightDots  = display.eightDots || options.eightDots;
    bool tall          = (options.all || options.sauce) && TallOpen();
    // Text memory a power-on left is blank, or zero past what a mode set
    // blanks: what the viewer's clear leaves.
    if (!state.fresh) {
        ClearVideoMemory();
    }
    state.fresh = false;
    if (tall) {
        TallClear();
        AnsiUseBuffer(TallSegment(), kTallRows);
    }
    ConsoleMode consoleMode =
        mode == kViewMode80x50 ? ConsoleMode::Text80x50 : ConsoleMode::Text80x25;
    DosLastResult();
    LoadedPicture loaded = LoadPictureFile(dos, consoleMode, tall ? kTallRows : kViewerRowLimit);
    // The loader reads a file it cannot open as empty; the run time keeps
    // the first error.
    if (uint16_t error = DosLastResult(); error != 0) {
        result.message =
            (job.member.empty() ? std::string("DOS cannot read it")
                                : "DOS cannot read the member " + ShownPath(job.member)) +
            " (error " + std::to_string(error) + ")";
        if (tall) {
            AnsiUseTextMemory();
            TallClose();
        }
        return result;
    }
    SauceApplyDisplay(display);
    if (tall) {
        AnsiUseTextMemory();
        TallForgetRing();
    }
    uint16_t held = tall ? kTallRows : kTextSegmentRows;
    int rows      = std::max<int>(ScrollHeight(loaded.highestRow, held), 1);
    if (!loaded.wholeFile && loaded.highestRow < (tall ? kTallRows : kViewerRowLimit)) {
        result.message =
            "drawn from its first " + std::to_string(kPictureByteLimit >> 20) + " MiB only";
    }

    // The rows drawn: all, or one screen of them.
    int firstRow   = 1;
    int screenRows = consoleMode == ConsoleMode::Text80x50 ? 2 * kScreenRows : kScreenRows;
    if (options.screen > 0) {
        firstRow = (options.screen - 1) * screenRows + 1;
        if (firstRow > rows) {
            result.message = "has no screen " + std::to_string(options.screen) + " (" +
                             std::to_string(rows) + " rows)";
            if (tall) {
                TallClose();
            }
            return result;
        }
        rows = std::min(screenRows, held - firstRow + 1);
    }

    PackedLines source(*state.host->AttachedDisplay(), tall, firstRow, options.scale);
    uint32_t palette[16];
    host::render::TextColours(*state.host->AttachedDisplay(), palette);
    const int lines = rows * source.Height();
    IndexedImage image;
    image.width      = source.Width() * options.scale;
    image.height     = ImageHeight(lines, source.Width(), options.scale, options.aspect);
    image.palette    = palette;
    SauceTexts texts = SauceTextsOf(record);
    if (!texts.title.empty()) {
        image.texts.push_back({"Title", texts.title});
    }
    if (!texts.author.empty()) {
        image.texts.push_back({"Author", texts.author});
    }
    image.row = [&](int y, uint8_t* out) {
        std::memcpy(out, source.Line(SourceLine(y, lines, image.height)), source.LineBytes());
    };

    std::error_code ec;
    fs::create_directories(fs::path(job.output).parent_path(), ec);
    std::string error;
    PlaceResult placed = WriteIndexedPng(job.output, image, options.keepExisting, error);
    SauceUndoDisplay(display);
    if (tall) {
        TallClose();
    }
    if (placed == PlaceResult::PlaceFailed) {
        result.message = error;
        return result;
    }
    result.outcome =
        placed == PlaceResult::PlaceKept ? RenderOutcome::RenderKept : RenderOutcome::RenderWritten;
    return result;
}
