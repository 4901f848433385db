#include "launcher/display_hosts.h"

#include "host/terminal/terminal_host.h"

#include <array>
#ifdef QUIB_HAVE_HOST_WINDOW
#include "host/window/window_host.h"
#endif

namespace {

std::unique_ptr<host::Host> OpenTerminal(std::string& error)
{
    return host::terminal::TerminalHost::Open(error);
}

#ifdef QUIB_HAVE_HOST_WINDOW
std::unique_ptr<host::Host> OpenWindow(std::string& error)
{
    host::window::WindowOptions options;
    if (!host::window::WindowOptionsFromEnvironment(options, error)) {
        return nullptr;
    }
    return host::window::WindowHost::Create(options, error);
}
#endif

// One line a host; the window host is left out of a build without SDL2.
constexpr DisplayHostChoice kHosts[] = {
  // The window first: on a desktop it is the better picture; its open fails
  // (and the terminal follows) when libSDL2 is not installed or SDL cannot
  // reach the display. Only this open loads SDL.
#ifdef QUIB_HAVE_HOST_WINDOW
    {  "window",     host::window::WindowPreferred,   OpenWindow},
#endif
    {"terminal", host::terminal::TerminalAvailable, OpenTerminal},
};

}  // namespace

std::span<const DisplayHostChoice> DisplayHosts()
{
    return std::span<const DisplayHostChoice>(kHosts);
}
