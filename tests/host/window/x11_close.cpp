/*
 * Opens a short-lived connection of its own to the named display, posts one close request to the
 * window and tells whether Xlib could send it, not whether the window then closed.
 */
#include "x11_close.h"

#include <X11/Xlib.h>

bool X11AskToClose(const std::string& display, unsigned long window)
{
    ::Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return false;
    }
    XEvent e{};
    e.xclient.type         = ClientMessage;
    e.xclient.window       = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format       = 32;
    e.xclient.data.l[0]    = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1]    = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, whatever events that client selected.
    Status sent            = XSendEvent(x, window, False, NoEventMask, &e);
    XFlush(x);
    XCloseDisplay(x);
    return sent != 0;
}
