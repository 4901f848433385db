/*
 * Replays terminal output into a grid of cells, so that a test can compare the resulting screen
 * with the one it wanted. Feed splits the bytes into characters, controls and escape sequences;
 * Put writes characters at the cursor, and Csi changes the cursor, colours, region or cells. These
 * steps share the cursor, the current colours, the scroll region and the pending-wrap flag, so the
 * order of the bytes matters. Input the model does not handle is mostly noted in `unknown` instead
 * of stopping the replay.
 */
#include "vt_model.h"

namespace vt {

Model::Model(int width, int height)
    : cols(width), rows(height), cells(static_cast<size_t>(width * height)), bottom(height - 1)
{
}

void Model::ScrollUp(int from, int to)
{
    // Copies from the top down, so each row is read before it is overwritten. `to` is inclusive
    // and is the row left blank; with from equal to `to`, that row is just cleared.
    for (int r = from; r < to; ++r) {
        for (int c = 0; c < cols; ++c) {
            cells[r * cols + c] = cells[(r + 1) * cols + c];
        }
    }
    for (int c = 0; c < cols; ++c) {
        cells[to * cols + c] = Cell{U' ', kDefault, bg};  // bce
    }
}

void Model::ScrollDown(int from, int to)
{
    // Runs from the bottom up, the reverse of ScrollUp; going down instead would smear the first
    // row over the whole region.
    for (int r = to; r > from; --r) {
        for (int c = 0; c < cols; ++c) {
            cells[r * cols + c] = cells[(r - 1) * cols + c];
        }
    }
    for (int c = 0; c < cols; ++c) {
        cells[from * cols + c] = Cell{U' ', kDefault, bg};
    }
}

void Model::LineFeed()
{
    pendingWrap = false;
    // Scrolling happens at the region's bottom row, not the screen's. A cursor below the region
    // moves down until the last row and then stays there without scrolling. The column is kept, as
    // a bare LF does not return the carriage.
    if (row == bottom) {
        ScrollUp(top, bottom);
    } else if (row < rows - 1) {
        ++row;
    }
}

void Model::ReverseIndex()
{
    pendingWrap = false;
    if (row == top) {
        ScrollDown(top, bottom);
    } else if (row > 0) {
        --row;
    }
}

void Model::Put(char32_t c)
{
    // The wrap is delayed: on an 80-column model the 80th character leaves the cursor at column 79
    // and sets the flag, and the 81st moves to the next row first. Without this, filling the
    // bottom right cell would scroll the screen.
    if (pendingWrap) {
        pendingWrap = false;
        col         = 0;
        LineFeed();
    }
    cells[row * cols + col] = Cell{c, fg, bg};
    if (col == cols - 1) {
        pendingWrap = true;
    } else {
        ++col;
    }
}

void Model::Sgr(const std::vector<int>& p)
{
    if (p.empty()) {
        fg = bg = kDefault;
        return;
    }
    // Parameters apply from left to right, so in 0;31 the reset comes before the red. An extended
    // colour uses up several entries: 38;2;255;128;0 stores FF8000h and i skips the four after the
    // 38, which would otherwise be read as codes of their own.
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0) {
            fg = bg = kDefault;
        } else if (v >= 30 && v <= 37) {  // the 16 ANSI colours, as their index
            fg = static_cast<uint32_t>(v - 30);
        } else if (v >= 90 && v <= 97) {
            fg = static_cast<uint32_t>(v - 90 + 8);
        } else if (v >= 40 && v <= 47) {
            bg = static_cast<uint32_t>(v - 40);
        } else if (v >= 100 && v <= 107) {
            bg = static_cast<uint32_t>(v - 100 + 8);
        } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
            uint32_t& target = v == 38 ? fg : bg;
            if (p[i + 1] == 2 && i + 4 < p.size()) {
                target = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
                i += 4;
            } else if (p[i + 1] == 5 && i + 2 < p.size()) {
                target = static_cast<uint32_t>(p[i + 2]);
                i += 2;
            } else {
                // The length of a malformed colour is unknown, so the rest of the list is dropped
                // rather than misread.
                unknown += "[sgr]";
                return;
            }
        } else {
            unknown += "[sgr " + std::to_string(v) + "]";
        }
    }
}

void Model::Csi(std::string_view params, char final)
{
    bool privateMode = !params.empty() && params[0] == '?';
    if (privateMode) {
        params.remove_prefix(1);
    }
    bool space = !params.empty() && params.back() == ' ';
    if (space) {
        params.remove_suffix(1);
    }
    std::vector<int> p;
    if (!params.empty()) {
        int v = 0;
        for (char c : params) {
            // A semicolon closes a number even when no digit came before it, so ";5" gives 0 and
            // 5, and the 0 then takes its default through arg.
            if (c == ';') {
                p.push_back(v);
                v = 0;
            } else {
                v = v * 10 + (c - '0');
            }
        }
        p.push_back(v);
    }
    auto arg = [&](size_t i, int def) { return i < p.size() && p[i] != 0 ? p[i] : def; };
    if (space && final == 'q') {
        return;  // cursor shape
    }
    if (privateMode) {
        if (!p.empty() && p[0] == 25 && (final == 'h' || final == 'l')) {
            shown = final == 'h';
        } else if (!p.empty() && p[0] == 1049) {
            // alternate screen: the model is the alternate screen
        } else {
            unknown += "[?" + std::string(params) + final + "]";
        }
        return;
    }
    pendingWrap = false;
    switch (final) {
    case 'H':
        // Positions arrive counted from 1 and are stored from 0. Too large ones stop at the edge:
        // row 99 on 25 rows becomes 24.
        row = std::min(arg(0, 1), rows) - 1;
        col = std::min(arg(1, 1), cols) - 1;
        break;
    case 'm': Sgr(p); break;
    case 'J':
        if (arg(0, 0) == 2) {
            // Erased cells take the current background, and the cursor stays where it is.
            for (Cell& c : cells) {
                c = Cell{U' ', kDefault, bg};
            }
        } else {
            unknown += "[J]";
        }
        break;
    case 'K':
        for (int c = col; c < cols; ++c) {
            cells[row * cols + c] = Cell{U' ', kDefault, bg};
        }
        break;
    case 'r':
        // Setting the region also sends the cursor to the top left, so a writer has to position it
        // again afterwards. Without parameters the region is the whole screen.
        top    = arg(0, 1) - 1;
        bottom = std::min(arg(1, rows), rows) - 1;
        row    = 0;
        col    = 0;
        break;
    default: unknown += "[CSI " + std::string(params) + final + "]"; break;
    }
}

void Model::Feed(std::string_view bytes, bool raw8)
{
    // Puts the unfinished tail of the last call in front, so a sequence or character may be split
    // between calls at any byte.
    std::string data = pending + std::string(bytes);
    pending.clear();
    size_t i = 0;
    while (i < data.size()) {
        auto c = static_cast<uint8_t>(data[i]);
        if (c == 0x1B) {
            if (i + 1 >= data.size()) {
                pending = data.substr(i);
                return;
            }
            if (data[i + 1] == 'M') {
                ReverseIndex();
                i += 2;
                continue;
            }
            if (data[i + 1] != '[') {
                unknown += "[ESC ";
                unknown += data[i + 1];
                unknown += "]";
                i += 2;
                continue;
            }
            size_t j = i + 2;
            // Parameter bytes lie below 40h, so the first byte from 40h to 7Eh ends the sequence
            // and names its function.
            while (j < data.size() && !(data[j] >= 0x40 && data[j] <= 0x7E)) {
                ++j;
            }
            if (j >= data.size()) {
                pending = data.substr(i);
                return;
            }
            Csi(std::string_view(data).substr(i + 2, j - i - 2), data[j]);
            i = j + 1;
            continue;
        }
        if (c == '\n') {
            LineFeed();
        } else if (c == '\r') {
            col         = 0;
            pendingWrap = false;
        } else if (c == 0x07) {
            ++bells;
        } else if (c == 0x18) {
            // CAN: nothing to cancel here
        } else if (c < 0x20) {
            unknown += "[C0 " + std::to_string(c) + "]";
        } else if (c < 0x80 || raw8) {
            Put(c);
        } else {
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (i + length > data.size()) {
                pending = data.substr(i);
                return;
            }
            // Keeps the payload bits of the lead byte, then adds six from each following byte: C3h
            // A9h gives 3, then 3 << 6 | 29h = E9h.
            char32_t u = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (size_t k = 1; k < length; ++k) {
                u = u << 6 | (static_cast<uint8_t>(data[i + k]) & 0x3F);
            }
            Put(u);
            i += length;
            continue;
        }
        ++i;
    }
}

}  // namespace vt
