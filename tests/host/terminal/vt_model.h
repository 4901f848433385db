#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A small model of an xterm-like terminal, enough to replay what the screen
// planner writes: CUP, SGR colours, ED, EL, DECSTBM, LF and RI scrolling
// inside the region, pending wrap, cursor visibility, UTF-8 text.
namespace vt {

constexpr uint32_t kDefault = 0xFD000000;  // the terminal's own colour

struct Cell {
    char32_t glyph = U' ';
    uint32_t fg    = kDefault;
    uint32_t bg    = kDefault;
};

class Model {
  public:
    Model(int cols, int rows);
    // Replays output bytes. `raw8`: bytes 80h-FFh are characters themselves.
    void Feed(std::string_view bytes, bool raw8 = false);

    const Cell& At(int row, int col) const
    {
        return cells_[row * cols_ + col];
    }
    int CursorRow() const
    {
        return row_;
    }
    int CursorCol() const
    {
        return col_;
    }
    bool CursorShown() const
    {
        return cursorShown_;
    }
    int Bells() const
    {
        return bells_;
    }
    // Sequences the model did not know, for the test to show.
    const std::string& Unknown() const
    {
        return unknown_;
    }

  private:
    void Put(char32_t c);
    void LineFeed();
    void ReverseIndex();
    void ScrollUp(int top, int bottom);
    void ScrollDown(int top, int bottom);
    void Csi(std::string_view params, char final);
    void Sgr(const std::vector<int>& p);

    int cols_;
    int rows_;
    std::vector<Cell> cells_;
    int row_          = 0;
    int col_          = 0;
    bool pendingWrap_ = false;
    int top_          = 0;
    int bottom_;
    uint32_t fg_      = kDefault;
    uint32_t bg_      = kDefault;
    bool cursorShown_ = true;
    int bells_        = 0;
    std::string unknown_;
    // Parser state across Feed calls.
    std::string pending_;
};

}  // namespace vt
