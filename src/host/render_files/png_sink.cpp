/*
 * Connects a libpng writer to a PngSink: a short write records its errno, then png_error enters
 * the error callback, which fills the message and jumps to the caller's setjmp.
 */
#include "host/render_files/png_sink.h"

#include <cerrno>
#include <cstring>

namespace host::render {
namespace {

void OnPngError(png_structp png, png_const_charp message)
{
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s",
                  sink->writeErrno != 0 ? std::strerror(sink->writeErrno) : message);
    // libpng requires that its error handler not return.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, sink->file) != length) {
        // EIO stands in for a zero errno, since OnPngError takes writeErrno 0 to mean libpng's own
        // complaint.
        sink->writeErrno = errno != 0 ? errno : EIO;
        png_error(png, "write failed");
    }
}

void OnPngFlush(png_structp png)
{
    std::fflush(static_cast<PngSink*>(png_get_io_ptr(png))->file);
}

}  // namespace

png_structp PngCreateWriter(PngSink& sink)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
    if (png != nullptr) {
        // libpng keeps the sink's address, so the sink must outlive the writer.
        png_set_write_fn(png, &sink, OnPngWrite, OnPngFlush);
    }
    return png;
}

}  // namespace host::render
