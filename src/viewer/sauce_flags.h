#pragma once

#include "viewer/viewer_state.h"

#include <array>
#include <cstdint>
#include <string_view>

// What a picture's SAUCE record asks of the display, for the SAUCE-aware
// viewer (QUIB_SAUCE=1): bright backgrounds instead of blinking (iCE
// colours), 8-dot characters, and the font, which picks the view mode. The
// period viewer reads none of it.

constexpr uint16_t kSauceRecordBytes = 128;
using SauceRecord                    = std::array<uint8_t, kSauceRecordBytes>;

struct SauceDisplay {
    bool iceColours   = false;  // TFlags bit 0: attribute bit 7 is background intensity
    bool eightDots    = false;  // TFlags bits 1-2 = 01: characters 8 pixels wide
    ViewMode fontMode = 0;      // TInfoS "IBM VGA50": 80x50, "IBM VGA": 80x25, else 0
};

// The last 128 bytes of the file through DOS; false when the file cannot be
// read or is not longer than a record. `fileSize` is the file's size.
bool SauceReadRecord(std::string_view name, SauceRecord& record, uint32_t& fileSize);
// The display a record asks for. Only a "SAUCE00" record of a character
// file (DataType 1) in ASCII, ANSI or ANSiMation (FileType 0-2) counts; a
// damaged one (a data size past the end of the file, flag bits or a letter
// spacing the format does not define) asks for nothing. An unknown font
// name leaves the mode alone and the flags still count.
SauceDisplay SauceDisplayOf(const SauceRecord& record, uint32_t fileSize);
// The display the file's record asks for; nothing when it has none.
SauceDisplay SauceDisplayOfFile(std::string_view name);
// Sets what the display asks for: blinking off (INT 10h 1003h) and the
// sequencer's 8-dot clock. After each mode set, which gives back blinking
// and 9 dots.
void SauceApplyDisplay(const SauceDisplay& display);
// Turns blinking back on and 9 dots back, where SauceApplyDisplay changed them.
void SauceUndoDisplay(const SauceDisplay& display);
