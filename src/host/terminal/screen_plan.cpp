#include "host/terminal/screen_plan.h"

#include <cstdlib>

namespace host::terminal {

namespace {

// Rewriting a few unchanged cells is cheaper than a cursor move.
constexpr int kMergeGap = 4;
// The rough price in bytes of a cursor move and of one cell.
constexpr int kMoveCost = 8;
constexpr int kCellCost = 2;

const Cell kUnknownCell{};

void AppendInt(std::string& out, int v)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 11);
    while (n > 0) {
        out += digits[--n];
    }
}

// CUP to a 0-based row and column.
void MoveTo(std::string& out, TermState& s, int row, int col)
{
    if (s.posKnown && s.row == row && s.col == col) {
        return;
    }
    out += "\x1b[";
    AppendInt(out, row + 1);
    if (col > 0) {
        out += ';';
        AppendInt(out, col + 1);
    }
    out += 'H';
    s.posKnown = true;
    s.row      = row;
    s.col      = col;
}

void AppendColour(std::string& out, bool foreground, uint32_t code, ColourMode mode)
{
    if (mode == ColourMode::Colour16) {
        int base = code < 8 ? (foreground ? 30 : 40) : (foreground ? 90 - 8 : 100 - 8);
        AppendInt(out, base + static_cast<int>(code));
        return;
    }
    out += foreground ? "38;" : "48;";
    if (mode == ColourMode::Colour256) {
        out += "5;";
        AppendInt(out, static_cast<int>(code));
        return;
    }
    out += "2;";
    AppendInt(out, static_cast<int>(code >> 16 & 0xFF));
    out += ';';
    AppendInt(out, static_cast<int>(code >> 8 & 0xFF));
    out += ';';
    AppendInt(out, static_cast<int>(code & 0xFF));
}

void SetPen(std::string& out, TermState& s, const Cell& c, ColourMode mode)
{
    bool needFg = !s.fgKnown || s.fg != c.fg;
    bool needBg = !s.bgKnown || s.bg != c.bg;
    if (!needFg && !needBg) {
        return;
    }
    out += "\x1b[";
    if (needFg) {
        AppendColour(out, true, c.fg, mode);
        s.fgKnown = true;
        s.fg      = c.fg;
    }
    if (needBg) {
        if (needFg) {
            out += ';';
        }
        AppendColour(out, false, c.bg, mode);
        s.bgKnown = true;
        s.bg      = c.bg;
    }
    out += 'm';
}

// Writes cells [from, to] of one row at the cursor.
void WriteCells(const Cell* cells, int row, int from, int to, const PlanOptions& o, TermState& s,
                std::string& out)
{
    MoveTo(out, s, row, from);
    for (int col = from; col <= to; ++col) {
        SetPen(out, s, cells[col], o.colour);
        GlyphAppend(out, cells[col].ch, o.charset);
    }
    s.col = to + 1;
    // After the last column the terminal waits to wrap; a move comes next.
    s.posKnown = s.col < kColumns;
}

int ChangedCells(const Cell* now, const Cell* was)
{
    int changed = 0;
    for (int col = 0; col < kColumns; ++col) {
        changed += now[col] == was[col] ? 0 : 1;
    }
    return changed;
}

// The price of drawing the frame over the terminal's rows moved up by `shift`
// (down when negative): rows moved in from outside are unknown.
int DrawCost(const Frame& f, const TermState& s, int shift)
{
    static const std::array<Cell, kColumns> unknownRow = [] {
        std::array<Cell, kColumns> r{};
        r.fill(kUnknownCell);
        return r;
    }();
    int cost = 0;
    for (int row = 0; row < f.rows; ++row) {
        int from = row + shift;
        const Cell* was =
            from >= 0 && from < s.rows ? &s.cells[from * kColumns] : unknownRow.data();
        int changed = ChangedCells(&f.cells[row * kColumns], was);
        if (changed > 0) {
            cost += kMoveCost + changed * kCellCost;
        }
    }
    return cost;
}

// The whole-row step of the display start since the terminal's picture,
// or 0 when it moved by a part of a row or further than the screen.
int RowShift(const Frame& f, const TermState& s)
{
    int delta = (f.startAddress - s.startAddress) & 0x7FFF;  // cells wrap at 64 KiB
    if (delta >= 0x4000) {
        delta -= 0x8000;
    }
    if (delta == 0 || delta % kColumns != 0) {
        return 0;
    }
    int shift = delta / kColumns;
    return std::abs(shift) < f.rows ? shift : 0;
}

// Scrolls rows 1 to s.rows of the terminal (the scroll region) by `shift`
// and moves the known cells with them.
void Scroll(int shift, TermState& s, std::string& out)
{
    if (shift > 0) {
        MoveTo(out, s, s.rows - 1, 0);
        out.append(static_cast<size_t>(shift), '\n');  // LF at the bottom margin scrolls up
        for (int row = 0; row < s.rows; ++row) {
            for (int col = 0; col < kColumns; ++col) {
                int from = row + shift;
                s.cells[row * kColumns + col] =
                    from < s.rows ? s.cells[from * kColumns + col] : kUnknownCell;
            }
        }
    } else {
        MoveTo(out, s, 0, 0);
        for (int i = 0; i < -shift; ++i) {
            out += "\x1bM";  // RI at the top margin scrolls down
        }
        for (int row = s.rows - 1; row >= 0; --row) {
            for (int col = 0; col < kColumns; ++col) {
                int from = row + shift;
                s.cells[row * kColumns + col] =
                    from >= 0 ? s.cells[from * kColumns + col] : kUnknownCell;
            }
        }
    }
}

void Repaint(const Frame& f, int termRows, TermState& s, std::string& out)
{
    // Default colours and the scroll region over the picture's rows, so that
    // the terminal's scroll moves exactly them; then a clear screen.
    out += "\x1b[0m";
    if (termRows > f.rows) {
        out += "\x1b[1;";
        AppendInt(out, f.rows);
        out += 'r';
    } else {
        out += "\x1b[r";
    }
    out += "\x1b[2J";
    s.valid    = true;
    s.rows     = f.rows;
    s.termRows = termRows;
    s.fgKnown  = false;
    s.bgKnown  = false;
    s.posKnown = false;  // DECSTBM homes the cursor, but say nothing we need not
    s.cells.fill(kUnknownCell);
}

void HideCursor(TermState& s, std::string& out)
{
    if (s.cursorShown != 0) {
        out += "\x1b[?25l";
        s.cursorShown = 0;
    }
}

}  // namespace

void PlanInvalidate(TermState& s)
{
    s.valid       = false;
    s.fgKnown     = false;
    s.bgKnown     = false;
    s.posKnown    = false;
    s.cursorShown = -1;
    s.cursorShape = -1;
}

void PlanFrame(const Frame& f, const PlanOptions& o, int termRows, TermState& s, std::string& out)
{
    bool drawing      = false;
    auto startDrawing = [&] {
        if (!drawing) {
            drawing = true;
            HideCursor(s, out);  // no cursor running across the screen while drawing
        }
    };
    if (!s.valid || s.rows != f.rows || s.termRows != termRows) {
        startDrawing();
        Repaint(f, termRows, s, out);
    } else if (f.leftOut == s.leftOut && (f.leftOut <= 0 || f.leftOut == f.rows)) {
        // Left out at the top or bottom, the terminal's rows still follow
        // the display's one to one; a row left out inside would not.
        int shift = RowShift(f, s);
        if (shift != 0 && kMoveCost + std::abs(shift) + DrawCost(f, s, shift) < DrawCost(f, s, 0)) {
            startDrawing();
            Scroll(shift, s, out);
        }
    }
    s.startAddress = f.startAddress;
    s.leftOut      = f.leftOut;
    for (int row = 0; row < f.rows; ++row) {
        const Cell* now = &f.cells[row * kColumns];
        Cell* was       = &s.cells[row * kColumns];
        int col         = 0;
        while (col < kColumns) {
            if (now[col] == was[col]) {
                ++col;
                continue;
            }
            int from = col;
            int to   = col;
            int same = 0;
            for (++col; col < kColumns && same <= kMergeGap; ++col) {
                if (now[col] == was[col]) {
                    ++same;
                } else {
                    to   = col;
                    same = 0;
                }
            }
            col = to + 1;
            startDrawing();
            WriteCells(now, row, from, to, o, s, out);
            for (int i = from; i <= to; ++i) {
                was[i] = now[i];
            }
        }
    }
    if (f.cursorVisible) {
        int shape = static_cast<int>(f.cursorShape);
        if (o.cursorShapes && s.cursorShape != shape) {
            // Blinking underline or block, as the VGA's cursor blinks.
            out += f.cursorShape == CursorShape::CursorBlock ? "\x1b[1 q" : "\x1b[3 q";
            s.cursorShape = shape;
        }
        MoveTo(out, s, f.cursorRow, f.cursorCol);
        if (s.cursorShown != 1) {
            out += "\x1b[?25h";
            s.cursorShown = 1;
        }
    } else {
        HideCursor(s, out);
    }
}

void PlanNotice(int termCols, int termRows, TermState& s, std::string& out)
{
    PlanInvalidate(s);
    s.termRows = 0;
    out += "\x1b[0m\x1b[r\x1b[2J\x1b[?25l";
    s.cursorShown        = 0;
    std::string lines[2] = {"The terminal is ", "Please make it at least 80x24."};
    lines[0] += std::to_string(termCols) + "x" + std::to_string(termRows) + ".";
    int top = termRows / 2 - 1;
    for (int i = 0; i < 2; ++i) {
        std::string text = lines[i];
        if (static_cast<int>(text.size()) > termCols) {
            text.resize(static_cast<size_t>(termCols > 0 ? termCols : 0));
        }
        int row = top + i;
        if (row < 0 || row >= termRows) {
            continue;
        }
        int col = (termCols - static_cast<int>(text.size())) / 2;
        out += "\x1b[";
        AppendInt(out, row + 1);
        out += ';';
        AppendInt(out, col + 1);
        out += 'H';
        out += text;
    }
}

void PlanLeaveRows(const Frame& f, int endRow, int termCols, const PlanOptions& o, std::string& out)
{
    auto black = [&](const Cell& c) {
        return (c.ch == ' ' && c.bg == f.black) || (c.ch == 0xDB && c.fg == f.black);
    };
    int end   = endRow < f.rows ? endRow : f.rows;
    int first = 0;
    while (first < end) {
        bool empty = true;
        for (int col = 0; col < kColumns && empty; ++col) {
            empty = black(f.At(first, col));
        }
        if (!empty) {
            break;
        }
        ++first;
    }
    if (first >= end) {
        return;
    }
    TermState pen;
    out += "\x1b[0m";
    for (int row = first; row < end; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            SetPen(out, pen, f.At(row, col), o.colour);
            GlyphAppend(out, f.At(row, col).ch, o.charset);
        }
        out += "\x1b[0m";
        pen.fgKnown = false;
        pen.bgKnown = false;
        if (termCols > kColumns) {
            out += "\x1b[K";  // the rest of a wider terminal's line in its own colours
        }
        // On a terminal of 80 columns the cursor waits at the last one to
        // wrap: CR LF goes on from there, where EL would erase that cell.
        out += "\r\n";
    }
}

}  // namespace host::terminal
