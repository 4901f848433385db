#pragma once

#include "textui/short_string.h"

#include <array>
#include <cstdint>

// The viewer's one shared record. The browser, the file list, the
// configuration and the art viewer talk only through it.

enum FileKind : uint8_t {
    KindDrive     = 0,
    KindDirectory = 1,
    KindSauceFile = 2,
    KindPlainFile = 3,
    KindEmpty     = 4,
};

struct FileEntry {
    ShortString<12> name;
    uint8_t kind        = KindEmpty;
    uint8_t sauceProbed = 0;
    std::array<uint8_t, 128> sauce{};
};

// 1 = 80x25, 2 = 80x50; a hand-edited configuration may hold any value.
using ViewMode                    = int16_t;
constexpr ViewMode kViewMode80x25 = 1;
constexpr ViewMode kViewMode80x50 = 2;

constexpr int kMaxEntries = 256;
constexpr int kMaxListed  = 225;  // directories and files; drives come on top

struct ViewerState {
    ViewMode viewMode  = 0;
    uint8_t autoScroll = 0;
    uint8_t bouncy     = 0;
    ShortString<79> startDirectory;
    ShortString<14> fileMask;
    char lastDrive = 0;
    ShortString<14> selectedName;
    uint8_t quitRequested = 0;
    uint8_t firstShow     = 0;
    std::array<FileEntry, kMaxEntries> entries{};
    uint8_t entryCount     = 0;
    int16_t listTop        = 0;
    int16_t listBottom     = 0;
    int16_t selection      = 0;
    int32_t scrollPosition = 0;
};

extern ViewerState viewer;

// Back to all zero and empty, as at program start.
void ViewerStateInit();

// Zeroes the whole colour text segment (64 KiB) the viewer shows pictures in.
void ClearVideoMemory();
// Empties the BIOS type-ahead buffer: head copied into tail.
void FlushKeyboardBuffer();
