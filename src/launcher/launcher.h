#pragma once

// What a program says about itself on its command line.
struct ProgramInfo {
    const char* name;      // "quibview", as --version and --help name it
    const char* argument;  // "[PATH]", the usage line's argument
    const char* about;     // what the program does and what its argument is
    const char* keys;      // its keys, two lines
    bool picturesToo;      // the argument may be a picture file, not only a folder
    // What --sauce (QUIB_SAUCE=1) changes, as --help says it; null for a
    // program without that option.
    const char* sauceHelp = nullptr;
};

// Starts a program on the PC: reads the command line (--help, --version, the
// folder or picture to start at, which becomes the working directory), picks
// the display host from QUIB_DISPLAY, powers on the PC with the drive map of
// QUIB_DRIVES, runs `programMain` and returns the process exit status.
int LaunchProgram(int argc, char** argv, const ProgramInfo& program, void (*programMain)());
