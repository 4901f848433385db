/*
 * Encodes a grid as a byte stream of colour commands, runs and literals. Crunch splits each row
 * into runs of identical cells and, for each run, has SetAttribute emit the colour changes before
 * PutRun writes the characters. The attribute carries over from one row to the next, so a row
 * break costs a single byte.
 */
#include "cruncher/crunch.h"

#include <cstddef>

namespace art {
namespace {

constexpr uint8_t kNewLine      = 0x18;
constexpr uint8_t kSpaceRun     = 0x19;
constexpr uint8_t kCharRun      = 0x1A;
constexpr uint8_t kToggleBlink  = 0x1B;
constexpr uint8_t kFirstLiteral = 0x20;
constexpr size_t kMaxRun        = 256;

// At most one command for each of blink, background and foreground.
void SetAttribute(std::vector<uint8_t>& out, uint8_t& current, uint8_t wanted)
{
    // XOR leaves just the differing bits: going from 07h to 1Fh writes 11h for the background,
    // then 0Fh for the foreground, and no blink toggle.
    if ((current ^ wanted) & 0x80) {
        out.push_back(kToggleBlink);
    }
    if ((current ^ wanted) & 0x70) {
        out.push_back(static_cast<uint8_t>(0x10 + ((wanted >> 4) & 0x07)));
    }
    if ((current ^ wanted) & 0x0F) {
        out.push_back(static_cast<uint8_t>(wanted & 0x0F));
    }
    current = wanted;
}

// `count` (1 to 256) copies of one character in the current attribute.
void PutRun(std::vector<uint8_t>& out, uint8_t character, size_t count)
{
    // A character run takes three bytes, so up to three literals cost no more. Codes below 20h
    // would read as commands and need the run form even for a single copy.
    const bool literal = character >= kFirstLiteral;
    if (character == ' ' && count >= 2) {
        out.push_back(kSpaceRun);
        // Storing count minus one lets 256 fit in a byte as 255; a count of 0 would wrap to the
        // same value.
        out.push_back(static_cast<uint8_t>(count - 1));
    } else if (literal && count <= 3) {
        out.insert(out.end(), count, character);
    } else {
        out.push_back(kCharRun);
        out.push_back(static_cast<uint8_t>(count - 1));
        out.push_back(character);
    }
}

}  // namespace

std::vector<uint8_t> Crunch(const Grid& grid)
{
    size_t rows = grid.rows.size();
    while (rows > 0 && grid.rows[rows - 1].empty()) {
        --rows;
    }
    std::vector<uint8_t> out;
    // Must equal the attribute the decoder starts with, or the first colour commands could be left
    // out wrongly.
    uint8_t attribute = 0x00;
    for (size_t r = 0; r < rows; ++r) {
        if (r > 0) {
            out.push_back(kNewLine);
        }
        const std::vector<Cell>& row = grid.rows[r];
        size_t c                     = 0;
        while (c < row.size()) {
            size_t end = c + 1;
            while (end < row.size() && end - c < kMaxRun && row[end] == row[c]) {
                ++end;
            }
            SetAttribute(out, attribute, row[c].attribute);
            PutRun(out, row[c].character, end - c);
            c = end;
        }
    }
    return out;
}

}  // namespace art
