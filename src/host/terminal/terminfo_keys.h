#pragma once

#include "host/terminal/key_decoder.h"
#include "host/terminal/term_colour.h"

// The key strings of the terminal's terminfo entry ($TERM), for terminals
// whose keys differ from xterm's.
namespace host::terminal {

// Adds the entry's F1-F10, cursor, editing and back-tab keys to the table
// and gives its number of colours (-1 without the capability); nothing and
// kNoTerminfo when TERM has no entry.
void TerminfoLoad(KeyTable& table, int& colours);

}  // namespace host::terminal
