#pragma once

#include <cstdio>
#include <png.h>

// libpng writing into a FILE. libpng reports errors by longjmp; a failed
// write and libpng's own complaints become the sink's message, for the
// caller to report once its setjmp returns.
namespace host::render {

struct PngSink {
    FILE* file        = nullptr;
    int writeErrno    = 0;
    char message[256] = {};
};

// A libpng writer whose errors and output go through `sink`; nullptr when
// out of memory.
png_structp PngCreateWriter(PngSink& sink);

}  // namespace host::render
