#pragma once

#include "host/display.h"

#include <array>
#include <cstdint>

// A copy of what the display shows, taken by a host each frame: an unchanged
// frame is then found with one comparison, and the last screen is still
// there to leave behind when the program has ended.
namespace host {

constexpr int kSnapshotColumns = 80;
// 50 rows of the 8x8 font, plus the four that a preset row scan of up to 31
// lines brings in at the bottom.
constexpr int kSnapshotRows = 54;

struct Snapshot {
    uint8_t rows           = 25;  // visible text rows, at most 50
    uint8_t charHeight     = 16;
    uint16_t startAddress  = 0;
    uint8_t presetRowScan  = 0;
    bool blinkEnabled      = true;
    bool cursorEnabled     = false;
    uint8_t cursorStart    = 6;
    uint8_t cursorEnd      = 7;
    uint16_t cursorAddress = 0;
    // The retrace count in steps of 8 frames while anything on screen
    // blinks (the cursor, or a blinking character), else 0: each blink
    // phase of the VGA is a multiple of 8 frames.
    uint64_t blinkPhase = 0;
    std::array<uint8_t, 16> palette{};
    std::array<uint8_t, 768> dac{};
    // From the start address on, wrapping inside the 64 KiB segment: the rows
    // the display shows, and those a preset row scan brings in; zero beyond.
    std::array<uint8_t, kSnapshotRows * kSnapshotColumns * 2> text{};
    uint8_t videoMode     = 3;
    uint8_t dotWidth      = 9;  // pixels a character: 8 with the sequencer's 8-dot clock
    uint8_t biosCursorRow = 0;  // the BIOS cursor, for what is left at the end
    uint8_t biosCursorCol = 0;

    // Whether anything that shows differs: the BIOS cursor is no change.
    bool operator==(const Snapshot& o) const
    {
        return rows == o.rows && charHeight == o.charHeight && startAddress == o.startAddress &&
               presetRowScan == o.presetRowScan && blinkEnabled == o.blinkEnabled &&
               cursorEnabled == o.cursorEnabled && cursorStart == o.cursorStart &&
               cursorEnd == o.cursorEnd && cursorAddress == o.cursorAddress &&
               blinkPhase == o.blinkPhase && palette == o.palette && dac == o.dac &&
               text == o.text && videoMode == o.videoMode && dotWidth == o.dotWidth;
    }
};

void SnapshotTake(const Display& display, Snapshot& snapshot);

}  // namespace host
