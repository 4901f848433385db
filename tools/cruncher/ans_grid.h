#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A picture's editable source, an .ans file, read into rows of video cells.
// Each row holds exactly the cells the picture writes, from its left column
// on; the row's length is where the picture stops writing on that row.
namespace art {

constexpr int kColumns = 80;

struct Cell {
    uint8_t character                  = ' ';
    uint8_t attribute                  = 0x07;
    bool operator==(const Cell&) const = default;
};

struct Grid {
    std::vector<std::vector<Cell>> rows;
};

// The .ans dialect of our art sources, as an ANSI viewer shows it on an
// 80-column screen:
// - ESC[...m with 0 (light grey on black), 1 (bright), 5 (blink), 7 (reverse:
//   bright off, foreground and background swapped), 30-37, 40-47.
// - ESC[nC writes n spaces in light grey on black (the cells a viewer skips on
//   a cleared screen), never past column 80, since rows have no gaps.
// - LF ends a row, CR is ignored; writing column 80 ends the row by itself,
//   so an LF right after a full row gives an empty row, as in any viewer.
// - Ctrl-Z ends the picture (a SAUCE record may follow).
// - Every other byte, control codes included, is a character.
// The text starts in light grey on black. Anything else is an error, reported
// with its line number: the sources are ours, so a typo must not slip by.
bool ParseAns(std::span<const uint8_t> bytes, Grid& grid, std::string& error);
bool ReadAnsFile(const std::string& path, Grid& grid, std::string& error);

}  // namespace art
