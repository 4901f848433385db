#include "render_cli/indexed_png.h"

#include "host/render_files/png_sink.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <libdeflate.h>
#include <memory>
#include <mutex>
#include <png.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kMaxSide = 1 << 20;
// Flat colour in long runs: on the corpus' 4-bit rows zlib's level 2 is as
// fast as level 1 and 15% smaller (level 3 costs 15% more time for 10%
// less); indices are no quantities to take differences of.
constexpr int kCompressionLevel = 2;

// The temporary file being written, for the signal handler.
char partialPath[4096] = {};
std::atomic<bool> partialSet{false};

void OnSignal(int signal)
{
    if (partialSet.load()) {
        unlink(partialPath);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// An image of up to this many bytes of rows (each with its filter byte)
// is compressed whole by libdeflate: every picture the viewer holds, drawn
// at scale 1 (205 rows of 16 lines, 1.2 MB), in a fifth less time than
// zlib's level 2 row by row, and a tenth smaller. Larger ones (--all,
// --scale) go to zlib a row at a time, in bounded memory.
constexpr size_t kWholeImageBytes = 1280 * 1024;
// libdeflate's level 2 is both faster and smaller than its level 1 on
// these rows; 3 costs 5% more time for 8% less.
constexpr int kWholeCompressionLevel = 2;

// The whole-image compressor and its buffers, made once and kept for the
// next image.
struct WholeImage {
    libdeflate_compressor* compressor = nullptr;
    std::vector<uint8_t> rows;
    std::unique_ptr<uint8_t[]> compressed;  // not cleared: only what is written is touched
    size_t compressedSize = 0;
};
WholeImage whole;

// The image's zlib stream in whole.compressed, its size returned; 0 when
// the image is too large for it or the compressor cannot be had.
size_t CompressWhole(const IndexedImage& image)
{
    const size_t rowBytes = static_cast<size_t>(image.width) / 2 + 1;
    const size_t bytes    = rowBytes * static_cast<size_t>(image.height);
    if (bytes > kWholeImageBytes) {
        return 0;
    }
    if (whole.compressor == nullptr) {
        whole.compressor = libdeflate_alloc_compressor(kWholeCompressionLevel);
        if (whole.compressor == nullptr) {
            return 0;
        }
    }
    whole.rows.resize(bytes);
    for (int y = 0; y < image.height; y++) {
        uint8_t* row = whole.rows.data() + static_cast<size_t>(y) * rowBytes;
        row[0]       = PNG_FILTER_VALUE_NONE;
        image.row(y, row + 1);
    }
    size_t bound = libdeflate_zlib_compress_bound(whole.compressor, bytes);
    if (bound > whole.compressedSize) {
        whole.compressed.reset(new uint8_t[bound]);
        whole.compressedSize = bound;
    }
    return libdeflate_zlib_compress(whole.compressor, whole.rows.data(), bytes,
                                    whole.compressed.get(), whole.compressedSize);
}

// Everything with a destructor is made before libpng's setjmp.
struct Prepared {
    std::vector<png_color> palette;
    std::vector<png_text> texts;
    std::vector<png_byte> row;
    size_t compressed = 0;  // bytes of the whole image's stream, or 0: rows go to zlib
};

bool Encode(FILE* file, const IndexedImage& image, Prepared& p, std::string& error)
{
    host::render::PngSink sink;
    sink.file       = file;
    png_structp png = host::render::PngCreateWriter(sink);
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
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (!p.texts.empty()) {
        png_set_text(png, info, p.texts.data(), static_cast<int>(p.texts.size()));
    }
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (p.compressed > 0) {
        // The stream is ready: one IDAT chunk, then the end.
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), whole.compressed.get(),
                        p.compressed);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    } else {
        for (int y = 0; y < image.height; y++) {
            image.row(y, p.row.data());
            png_write_row(png, p.row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return true;
}

bool EncodeToFile(FILE* file, const IndexedImage& image, std::string& error)
{
    Prepared p;
    for (uint32_t c : image.palette) {
        p.palette.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                             static_cast<png_byte>(c)});
    }
    for (const PngText& t : image.texts) {
        png_text chunk{};
        chunk.compression = PNG_ITXT_COMPRESSION_NONE;
        chunk.key         = const_cast<char*>(t.key.c_str());
        chunk.text        = const_cast<char*>(t.text.c_str());
        chunk.itxt_length = t.text.size();
        chunk.lang        = const_cast<char*>("");
        chunk.lang_key    = const_cast<char*>("");
        p.texts.push_back(chunk);
    }
    p.compressed = CompressWhole(image);
    if (p.compressed == 0) {
        p.row.resize(static_cast<size_t>(image.width) / 2);
    }
    bool ok = Encode(file, image, p, error);
    if (std::fflush(file) != 0 && ok) {
        error = std::strerror(errno);
        ok    = false;
    }
    return ok;
}

// The temporary file's name: hidden, beside the image, one per process.
std::string PartialName(const std::string& path)
{
    size_t slash       = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name   = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".partial-" + std::to_string(getpid());
}

// The images a rename replaced, held open: the file system frees an
// image's blocks when its last reference goes, and with online discard
// that waits for the disk (a tenth of a millisecond or more an image).
// A thread of their own lets go of them while the next picture is drawn.
// It only closes descriptors: the drawing's state is never touched there.
class ReplacedImages {
  public:
    ~ReplacedImages()
    {
        Finish();
    }
    // Lets go of `fd` soon; at once when too many are waiting. The first
    // is only kept: a process that replaces one image waits for it at its
    // end in any case, and needs no thread for it.
    void Release(int fd)
    {
        std::unique_lock lock(mutex);
        if (!started && waiting.empty()) {
            waiting.push_back(fd);
            return;
        }
        if (!started) {
            started = true;
            closer  = std::thread([this] { Run(); });
        }
        if (waiting.size() >= kMaxWaiting) {
            lock.unlock();
            close(fd);
            return;
        }
        waiting.push_back(fd);
        ready.notify_one();
    }
    // Waits until every image handed over has been let go of.
    void Finish()
    {
        std::unique_lock lock(mutex);
        if (!started) {
            for (int fd : waiting) {
                close(fd);
            }
            waiting.clear();
            return;
        }
        stopping = true;
        ready.notify_one();
        lock.unlock();
        closer.join();
        started  = false;
        stopping = false;
    }

  private:
    static constexpr size_t kMaxWaiting = 64;
    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ready.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (waiting.empty()) {
                return;
            }
            int fd = waiting.front();
            waiting.pop_front();
            lock.unlock();
            close(fd);
            lock.lock();
        }
    }
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<int> waiting;
    std::thread closer;
    bool started  = false;
    bool stopping = false;
};
ReplacedImages replaced;

// Moves the complete file to its name; with keepExisting never over another.
PlaceResult Place(const std::string& from, const std::string& to, bool keepExisting,
                  std::string& why)
{
    if (!keepExisting) {
        // A reference to the image being replaced, so that its blocks are
        // freed by the closing thread rather than by the rename.
        int old = open(to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (std::rename(from.c_str(), to.c_str()) == 0) {
            if (old >= 0) {
                replaced.Release(old);
            }
            return PlaceResult::PlaceWritten;
        }
        why = std::strerror(errno);
        if (old >= 0) {
            close(old);
        }
        return PlaceResult::PlaceFailed;
    }
    // A hard link fails when the name is taken, whoever took it meanwhile.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return PlaceResult::PlaceWritten;
    }
    if (errno == EEXIST) {
        unlink(from.c_str());
        return PlaceResult::PlaceKept;
    }
    why = std::strerror(errno);
    return PlaceResult::PlaceFailed;
}

}  // namespace

PlaceResult WriteIndexedPng(const std::string& path, const IndexedImage& image, bool keepExisting,
                            std::string& error)
{
    if (image.width <= 0 || image.width % 2 != 0 || image.height <= 0 || image.width > kMaxSide ||
        image.height > kMaxSide || image.palette.empty() || image.palette.size() > 16 ||
        !image.row) {
        error = "cannot write " + path + ": bad image size";
        return PlaceResult::PlaceFailed;
    }
    struct stat st {};
    bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && keepExisting) {
        return PlaceResult::PlaceKept;
    }
    // A link is written through: a device it names (/dev/stdout) in place,
    // a file beside itself, so the link stays a link.
    std::string written = path;
    if (exists && S_ISLNK(st.st_mode)) {
        if (stat(path.c_str(), &st) != 0) {
            error = "cannot write " + path + ": a link to nothing";
            return PlaceResult::PlaceFailed;
        }
        char resolved[PATH_MAX];
        if (S_ISREG(st.st_mode) && realpath(path.c_str(), resolved) != nullptr) {
            written = resolved;
        }
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = "cannot write " + path + ": is a folder";
        return PlaceResult::PlaceFailed;
    }
    bool direct         = exists && !S_ISREG(st.st_mode);
    std::string partial = direct ? written : PartialName(written);
    if (!direct && partial.size() < sizeof partialPath) {
        std::memcpy(partialPath, partial.c_str(), partial.size() + 1);
        partialSet.store(true);
    }
    int fd = direct ? open(written.c_str(), O_WRONLY | O_CLOEXEC)
                    : open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        partialSet.store(false);
        error = "cannot write " + path + ": " + std::strerror(errno);
        return PlaceResult::PlaceFailed;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        if (!direct) {
            unlink(partial.c_str());
        }
        partialSet.store(false);
        return PlaceResult::PlaceFailed;
    }
    std::string why;
    bool ok = EncodeToFile(file, image, why);
    if (std::fclose(file) != 0 && ok) {
        ok  = false;
        why = std::strerror(errno);
    }
    PlaceResult result = PlaceResult::PlaceWritten;
    if (ok && !direct) {
        result = Place(partial, written, keepExisting, why);
        ok     = result != PlaceResult::PlaceFailed;
    }
    if (!ok) {
        if (!direct) {
            unlink(partial.c_str());
        }
        error  = "cannot write " + path + ": " + why;
        result = PlaceResult::PlaceFailed;
    }
    partialSet.store(false);
    return result;
}

void IndexedPngFinish()
{
    replaced.Finish();
}

void IndexedPngRemovePartialOnSignals()
{
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        std::signal(s, OnSignal);
    }
}
