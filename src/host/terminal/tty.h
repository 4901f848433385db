#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The controlling terminal on standard input and output: taken as
// full-screen programs take it (raw input, the alternate screen) and always
// given back as found: at close, on SIGINT, SIGTERM, SIGHUP and SIGQUIT, on a
// crash, for a child process and across a stop (SIGTSTP, SIGCONT).
namespace host::terminal {

// Saves the settings, installs the signal handlers and takes the terminal.
// `xtermModes`: the terminal understands DECSCUSR (reset when leaving) and
// xterm's meta-sends-escape mode (set, and put back as it was when leaving).
// False with a one-line reason.
bool TtyOpen(bool xtermModes, std::string& error);
// Gives the terminal back; `farewell` is written into the normal screen
// after leaving the alternate one, before the settings come back.
void TtyClose(std::string_view farewell);
// Raw mode and the alternate screen are in force: output may be written.
bool TtyIsTaken();

// Around a child process: give the terminal back (writing `farewell` as
// TtyClose does), and take it again when the child has ended.
void TtyReleaseForChild(std::string_view farewell);
void TtyRetakeAfterChild();

// Leaves and enters the alternate screen again. tmux 3.3 corrupts the
// normal screen it keeps aside when the width changes while the alternate
// one is shown; going round once after a resize keeps it sound.
void TtyReenterAlternateScreen();

// A descriptor that becomes readable when a signal needs the main loop.
int TtySignalFd();
void TtyDrainSignalFd();
// Events since the last call (each taken once).
bool TtyTakeResized();
bool TtyTakeResumed();

// Writes everything (the terminal may be slow); false when it is gone.
bool TtyWrite(std::string_view bytes);
// Reads what is waiting, never blocking: the count, 0 for nothing, -1 when
// the terminal has hung up.
int TtyRead(uint8_t* buffer, size_t size);
bool TtySize(int& cols, int& rows);

}  // namespace host::terminal
