#pragma once

#include "host/display.h"

#include <array>
#include <cstdint>

// Everything of the PC's display that decides the picture, so a host (the
// window, the web page) rasterises and uploads a frame only when one of them
// changed: an idle program costs a comparison of a few kilobytes a retrace.
namespace host {

// Rows that can show: 50, plus the rows a preset row scan brings in at the bottom.
constexpr int kFrameRows = 52;

struct FrameInputs {
    std::array<uint8_t, kFrameRows * 160> cells{};  // from the start address on
    std::array<uint8_t, 16> attributePalette{};
    std::array<uint8_t, 768> dac{};
    uint16_t startAddress  = 0;
    uint8_t presetRowScan  = 0;
    uint8_t charHeight     = 0;
    uint8_t rows           = 0;
    bool cursorEnabled     = false;
    uint8_t cursorStart    = 0;
    uint8_t cursorEnd      = 0;
    uint16_t cursorAddress = 0;
    bool blinkEnabled      = false;
    uint8_t videoMode      = 0;
    // The retrace count in steps of 8 frames while anything on screen
    // blinks (the cursor, or a blinking character), else 0: each blink
    // phase of the VGA is a multiple of 8 frames.
    uint64_t blinkPhase = 0;

    bool operator==(const FrameInputs&) const = default;
};

void FrameInputsTake(const Display& display, FrameInputs& inputs);

}  // namespace host
