/*
 * Builds VGA text-mode snapshots that tests can feed to terminal code without a real machine.
 * StandardSnapshot makes a blank screen with its palette and colours filled in, and PutText then
 * writes characters into it in place.
 */
#pragma once

#include "host/terminal/term_frame.h"

#include <cstdint>
#include <string_view>

// Snapshots with the VGA's power-on colours, for the terminal host's tests.
namespace host::terminal::testing {

// The standard text palette (0-5, 14h, 7, 38h-3Fh) and its DAC colours;
// text all spaces on 07h.
inline Snapshot StandardSnapshot(int rows = 25)
{
    constexpr uint8_t kPalette[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    constexpr uint8_t kRgb[16][3]  = {
         { 0,  0,  0},
         { 0,  0, 42},
         { 0, 42,  0},
         { 0, 42, 42},
         {42,  0,  0},
         {42,  0, 42},
         {42, 21,  0},
         {42, 42, 42},
         {21, 21, 21},
         {21, 21, 63},
         {21, 63, 21},
         {21, 63, 63},
         {63, 21, 21},
         {63, 21, 63},
         {63, 63, 21},
         {63, 63, 63},
    };
    Snapshot s;
    s.rows       = static_cast<uint8_t>(rows);
    s.charHeight = rows == 50 ? 8 : 16;
    for (int i = 0; i < 16; ++i) {
        s.palette[i] = kPalette[i];
        for (int k = 0; k < 3; ++k) {
            // The colour goes to the DAC slot the palette entry names, not to slot i: colour 6 has
            // palette value 14h, so its 42, 21, 0 land at bytes 60 to 62.
            s.dac[kPalette[i] * 3 + k] = kRgb[i][k];
        }
    }
    for (int i = 0; i < rows * kColumns; ++i) {
        s.text[i * 2]     = ' ';
        s.text[i * 2 + 1] = 0x07;
    }
    return s;
}

inline void PutText(Snapshot& s, int row, int col, std::string_view text, uint8_t attr)
{
    // Nothing clips here: text longer than the row runs on into the next one, so the caller keeps
    // it inside s.text.
    for (char c : text) {
        int i             = row * kColumns + col++;
        s.text[i * 2]     = static_cast<uint8_t>(c);
        s.text[i * 2 + 1] = attr;
    }
}

}  // namespace host::terminal::testing
