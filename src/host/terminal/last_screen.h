#pragma once

#include "host/display.h"
#include "host/terminal/screen_plan.h"
#include "host/terminal/term_frame.h"

#include <string>

// The text a program leaves on a terminal's normal screen when it ends: the
// terminal host writes it as it gives the terminal back, and the window host
// writes it on the terminal it was started from, so that a program's last
// screen (an exit picture, a banner) stays readable in either.
namespace host::terminal {

// How this terminal is written to, from the environment (QUIB_CHARSET, the
// locale, COLORTERM, TERM) and the number of colours its terminfo entry
// gives (kNoTerminfo without one). False with a one-line reason for a
// malformed QUIB_CHARSET.
struct LeaveOptions {
    PlanOptions plan;
    bool blockAsSpace    = false;  // ASCII: a full block is a space in its colour
    bool charsetByLocale = false;  // ASCII stand-ins because of the locale, not asked for
    int termCols         = 80;     // the terminal's width, cleared beyond our 80 columns
};
bool LeaveOptionsFromEnvironment(int terminfoColours, LeaveOptions& options, std::string& error);

// The snapshot's rows above its BIOS cursor (a cursor inside a row keeps that
// row too) in their colours, as lines written from where the terminal's
// cursor stands.
std::string LeaveRowsText(const Snapshot& snapshot, const LeaveOptions& options);

}  // namespace host::terminal
