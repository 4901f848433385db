#include "launcher/display_hosts.h"

#include <array>
#ifdef QUIB_HAVE_HOST_TERMINAL
#include "host/terminal/terminal_host.h"
#endif
#ifdef QUIB_HAVE_HOST_WINDOW
#include "host/window/window_host.h"
#endif
#ifdef QUIB_HAVE_HOST_WEB
#include "host/web/web_host.h"
#endif

namespace {

#ifdef QUIB_HAVE_HOST_TERMINAL
std::unique_ptr<host::Host> OpenTerminal(std::string& error)
{
    return host::terminal::TerminalHost::Open(error);
}
#endif

#ifdef QUIB_HAVE_HOST_WEB
std::unique_ptr<host::Host> OpenWeb(std::string& error)
{
    return host::web::WebHost::Create(error);
}
#endif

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

// One line a host; the window host is left out of a build without SDL2, and
// the web build has only its own.
constexpr DisplayHostChoice kHosts[] = {
  // The window first: on a desktop it is the better picture; its open fails
  // (and the terminal follows) when libSDL2 is not installed or SDL cannot
  // reach the display. Only this open loads SDL.
#ifdef QUIB_HAVE_HOST_WEB
    {     "web",           host::web::WebAvailable,      OpenWeb},
#endif
#ifdef QUIB_HAVE_HOST_WINDOW
    {  "window",     host::window::WindowPreferred,   OpenWindow},
#endif
#ifdef QUIB_HAVE_HOST_TERMINAL
    {"terminal", host::terminal::TerminalAvailable, OpenTerminal},
#endif
};

}  // namespace

std::span<const DisplayHostChoice> DisplayHosts()
{
    return std::span<const DisplayHostChoice>(kHosts);
}
