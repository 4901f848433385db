#pragma once

#include "host/host.h"

#include <memory>
#include <span>
#include <string>

// The interactive display hosts this build has, in the order a run without
// QUIB_DISPLAY tries them. The headless host is not among them: it needs a
// script and runs the program under its own Run().
struct DisplayHostChoice {
    const char* name;  // the QUIB_DISPLAY value that picks it
    // True when this host can be had here without asking (a terminal on
    // standard input and output, a desktop display named).
    bool (*available)();
    // Opens the host; null with a one-line reason.
    std::unique_ptr<host::Host> (*open)(std::string& error);
};

std::span<const DisplayHostChoice> DisplayHosts();
