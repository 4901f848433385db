/*
 * Turns .ans bytes into rows of character and attribute cells in a single forward pass. ParseAns
 * splits the input into line ends, plain characters and escape sequences, while a Reader carries
 * the current attribute and line number and appends to the caller's grid. ReadAnsFile loads the
 * whole file first and puts the path in front of any error. After a failure the grid keeps the
 * rows read so far.
 */
#include "cruncher/ans_grid.h"

#include <array>
#include <fstream>
#include <iterator>

namespace art {
namespace {

constexpr uint8_t kEsc   = 0x1B;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr int kMaxParams = 16;

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to the text attribute's colour numbers.
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Reader {
    Grid& grid;
    std::string& error;
    uint8_t attribute = 0x07;
    int line          = 1;

    // Needs at least one row in the grid; ParseAns opens the first before any call and removes one
    // only at the very end.
    std::vector<Cell>& Row()
    {
        return grid.rows.back();
    }
    // Opening the next row as soon as column 80 is filled keeps the current row at 79 cells or
    // fewer between calls.
    void Put(uint8_t character)
    {
        Row().push_back({character, attribute});
        if (static_cast<int>(Row().size()) == kColumns) {
            grid.rows.emplace_back();  // the cursor wraps past column 80
        }
    }
    bool Fail(const std::string& what)
    {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }
    bool Sgr(int value)
    {
        if (value == 0) {
            attribute = 0x07;
        } else if (value == 1) {
            // Only the bright bit is set, and the colour branches leave it alone: from 07h, 1
            // gives 0Fh and a following 31 gives 0Ch.
            attribute |= 0x08;
        } else if (value == 5) {
            attribute |= 0x80;
        } else if (value == 7) {
            // Blink survives the swap but bright does not: 1Eh has foreground 6 and background 1,
            // and becomes 61h.
            const int fg = attribute & 0x07;
            const int bg = (attribute >> 4) & 0x07;
            attribute    = static_cast<uint8_t>((attribute & 0x80) | (fg << 4) | bg);
        } else if (value >= 30 && value <= 37) {
            attribute = static_cast<uint8_t>((attribute & 0xF8) | kAnsiToPc[value - 30]);
        } else if (value >= 40 && value <= 47) {
            attribute = static_cast<uint8_t>((attribute & 0x8F) | (kAnsiToPc[value - 40] << 4));
        } else {
            return Fail("colour value " + std::to_string(value) + " is not used in our art");
        }
        return true;
    }
};

}  // namespace

bool ParseAns(std::span<const uint8_t> bytes, Grid& grid, std::string& error)
{
    grid.rows.assign(1, {});
    Reader r{grid, error};
    size_t i = 0;
    // Ctrl-Z ends the picture only between sequences; inside one it is taken as the final byte and
    // rejected.
    while (i < bytes.size() && bytes[i] != kCtrlZ) {
        const uint8_t b = bytes[i++];
        if (b == '\r') {
            continue;
        }
        if (b == '\n') {
            grid.rows.emplace_back();
            // Only LF counts, so a wrap at column 80 does not shift the line number in error
            // messages.
            ++r.line;
            continue;
        }
        if (b != kEsc) {
            r.Put(b);
            continue;
        }
        if (i >= bytes.size() || bytes[i] != '[') {
            return r.Fail("ESC not followed by [");
        }
        ++i;
        // Zeroed parameters with a count of 1 make a bare ESC[m act as ESC[0m, and an empty field
        // between semicolons also reads as 0.
        std::array<int, kMaxParams> params{};
        int count = 1;
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
            if (bytes[i] == ';') {
                if (count == kMaxParams) {
                    return r.Fail("too many parameters");
                }
                ++count;
            } else if (params[count - 1] < 10000) {
                // The 10000 limit stops growth at 99999, so a long digit string cannot overflow
                // the int; further digits are dropped.
                params[count - 1] = params[count - 1] * 10 + (bytes[i] - '0');
            }
            ++i;
        }
        if (i >= bytes.size()) {
            return r.Fail("escape sequence cut off");
        }
        const uint8_t final = bytes[i++];
        if (final == 'm') {
            for (int p = 0; p < count; ++p) {
                if (!r.Sgr(params[p])) {
                    return false;
                }
            }
        } else if (final == 'C' && count == 1) {
            // Stops one short of a full row, so Put never wraps here: with 10 cells written, room
            // is 69 and ESC[100C fills up to 79 cells.
            const int room     = kColumns - 1 - static_cast<int>(r.Row().size());
            int n              = params[0] == 0 ? 1 : params[0];
            n                  = n < room ? n : room;
            const uint8_t keep = r.attribute;
            r.attribute        = 0x07;
            for (int k = 0; k < n; ++k) {
                r.Put(' ');
            }
            r.attribute = keep;
        } else {
            return r.Fail(std::string("escape sequence ending in '") + static_cast<char>(final) +
                          "' is not used in our art");
        }
    }
    // Just one empty row goes, so blank lines before it stay. Empty input ends with no rows at
    // all, and a full last row loses the row its wrap had opened.
    if (grid.rows.back().empty()) {
        grid.rows.pop_back();  // the line end of the last row opens no new one
    }
    return true;
}

bool ReadAnsFile(const std::string& path, Grid& grid, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    if (in.bad()) {
        error = path + ": read failed";
        return false;
    }
    if (!ParseAns(bytes, grid, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace art
