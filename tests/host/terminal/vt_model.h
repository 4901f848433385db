#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A small model of an xterm-like terminal, enough to replay what the screen
// planner writes: CUP, SGR colours (16-colour ones as their index 0-15), ED, EL, DECSTBM, LF and RI
// scrolling inside the region, pending wrap, cursor visibility, UTF-8 text.
namespace vt {

constexpr uint32_t kDefault = 0xFD000000;  // the terminal's own colour

struct Cell {
    char32_t glyph = U' ';
    uint32_t fg    = kDefault;
    uint32_t bg    = kDefault;
};

class Model {
  public:
    Model(int width, int height);
    // Replays output bytes. `raw8`: bytes 80h-FFh are characters themselves.
    void Feed(std::string_view bytes, bool raw8 = false);

    const Cell& At(int row, int col) const
    {
        return cells[row * cols + col];
    }
    int CursorRow() const
    {
        return row;
    }
    int CursorCol() const
    {
        return col;
    }
    bool CursorShown() const
    {
        return shown;
    }
    int Bells() const
    {
        return bells;
    }
    // Sequences the model did not know, for the test to show.
    const std::string& Unknown() const
    {
        return unknown;
    }

  private:
    void Put(char32_t c);
    void LineFeed();
    void ReverseIndex();
    void ScrollUp(int from, int to);
    void ScrollDown(int from, int to);
    void Csi(std::string_view params, char final);
    void Sgr(const std::vector<int>& p);

    int cols;
    int rows;
    std::vector<Cell> cells;
    int row          = 0;
    int col          = 0;
    bool pendingWrap = false;
    int top          = 0;
    int bottom;
    uint32_t fg = kDefault;
    uint32_t bg = kDefault;
    bool shown  = true;
    int bells   = 0;
    std::string unknown;
    // Parser state across Feed calls.
    std::string pending;
};

}  // namespace vt
