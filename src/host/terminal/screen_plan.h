#pragma once

#include "host/terminal/glyphs.h"
#include "host/terminal/term_colour.h"
#include "host/terminal/term_frame.h"

#include <array>
#include <string>

// Decides what to write so that the terminal shows a frame: only the cells
// that changed, and, when the display start moved by whole rows, the
// terminal's own scroll first, so that a one-row step costs about one row.
namespace host::terminal {

struct PlanOptions {
    ColourMode colour = ColourMode::ColourTrue;
    Charset charset   = Charset::CharsetUtf8;
    bool cursorShapes = true;  // DECSCUSR: underline or block as the PC's cursor is
};

// What the terminal shows, as far as the planner knows it.
struct TermState {
    bool valid            = false;  // false: unknown; the next frame repaints everything
    int rows              = 0;      // rows of the picture on the terminal
    int termRows          = 0;      // the terminal's height the scroll region was set for
    uint16_t startAddress = 0;
    int leftOut           = -1;  // the frame's display row not shown
    std::array<Cell, kMaxRows * kColumns> cells{};
    bool fgKnown    = false;
    bool bgKnown    = false;
    uint32_t fg     = 0;
    uint32_t bg     = 0;
    bool posKnown   = false;  // where the next character goes
    int row         = 0;
    int col         = 0;
    int cursorShown = -1;  // -1 unknown, 0 hidden, 1 shown
    int cursorShape = -1;  // -1 unknown, else a CursorShape
};

// The terminal's contents are unknown (after a resize, a child, a resume).
void PlanInvalidate(TermState& state);

// Appends what brings the terminal from `state` to `frame` and updates the
// state. `termRows` is the terminal's height, at least frame.rows.
void PlanFrame(const Frame& frame, const PlanOptions& options, int termRows, TermState& state,
               std::string& out);

// Appends the notice for a terminal smaller than 80x24, in its middle.
void PlanNotice(int termCols, int termRows, TermState& state, std::string& out);

// What a program leaves above the cursor when it ends or hands the terminal
// to a child: the frame's rows from the first one that is not black up to
// the row before `endRow` (0-based), as lines for the terminal's normal
// screen, written from where its cursor stands: all 80 cells of each in
// their colours; past them a wider terminal's line is cleared in its own.
void PlanLeaveRows(const Frame& frame, int endRow, int termCols, const PlanOptions& options,
                   std::string& out);

}  // namespace host::terminal
