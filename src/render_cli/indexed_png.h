#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// A 16-colour palette image written as a PNG of 4-bit indices, a row at a
// time from a callback, with text chunks; the file appears only once it is
// complete.

struct PngText {
    std::string key;   // "Title", "Author"
    std::string text;  // UTF-8
};

struct IndexedImage {
    int width  = 0;  // even
    int height = 0;
    std::span<const uint32_t> palette;  // up to 16 colours, 0xAARRGGBB
    std::vector<PngText> texts;         // iTXt chunks, before the pixels
    // Fills row y (from 0, in order): width/2 bytes, two pixels a byte, the
    // first in the high half.
    std::function<void(int y, uint8_t* packed)> row;
};

enum class PlaceResult { PlaceWritten, PlaceKept, PlaceFailed };

// Writes the image to a temporary file beside `path` and renames it over
// `path` when complete; with `keepExisting` an existing `path` is left as it
// is (PlaceKept). A device or pipe is written in place. PlaceFailed with
// "cannot write PATH: reason" in `error`, nothing left behind.
PlaceResult WriteIndexedPng(const std::string& path, const IndexedImage& image, bool keepExisting,
                            std::string& error);

// Takes the temporary file away should the process be stopped by a signal
// while writing (SIGINT, SIGTERM, SIGHUP, SIGPIPE).
void IndexedPngRemovePartialOnSignals();

// Waits until the images that writes replaced are let go of (their space
// freed); before the process ends.
void IndexedPngFinish();
