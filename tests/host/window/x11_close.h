#pragma once

#include <string>

// Sends a window what a window manager's close button sends it
// (WM_PROTOCOLS with WM_DELETE_WINDOW). Kept apart from the tests because
// Xlib's macros collide with GoogleTest's names.
bool X11AskToClose(const std::string& display, unsigned long window);
