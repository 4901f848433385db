#pragma once

// Starts a program on the PC: picks the display host from QUIB_DISPLAY,
// powers on the PC with the drive map of QUIB_DRIVES, runs `programMain`
// and returns the process exit status.
int LaunchProgram(int argc, char** argv, void (*programMain)());
