#pragma once

#include "host/terminal/key_decoder.h"

// The key strings of the terminal's terminfo entry ($TERM), for terminals
// whose keys differ from xterm's.
namespace host::terminal {

// Adds the entry's F1-F10, cursor, editing and back-tab keys to the table;
// nothing when TERM has no entry.
void TerminfoLoadKeys(KeyTable& table);

}  // namespace host::terminal
