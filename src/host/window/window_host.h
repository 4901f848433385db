#pragma once

#include "host/host.h"
#include "host/window/window_layout.h"

#include <cstdint>
#include <memory>
#include <string>

// The SDL2 window host: the rasteriser's picture in a desktop window, keys
// from the keyboard and the mouse wheel, the tone through the sound card.
namespace host::window {

struct WindowOptions {
    std::string title = "quibview";  // WindowOptionsFromEnvironment: the program's name
    Aspect aspect     = Aspect::Square;
};

// Reads QUIB_ASPECT: unset or "1:1" for square pixels, "4:3" for the shape a
// VGA monitor gave the picture. False with a one-line reason otherwise.
// The title is the program's name.
bool WindowOptionsFromEnvironment(WindowOptions& options, std::string& error);

// True when the environment names a desktop display (DISPLAY or
// WAYLAND_DISPLAY); without one only an explicit choice tries a window.
bool WindowDisplayNamed();
// Whether a run that names no host should try the window first: a display
// is named, and this is not an SSH login with a terminal at hand (there a
// forwarded display is slow and the terminal is what the user sits at).
bool WindowPreferred();

// What the window did, for the benchmarks.
struct WindowStats {
    uint64_t presentCalls = 0;  // Present() calls: retraces of the PC clock
    uint64_t uploads      = 0;  // frames that differed from the one before
    uint64_t framesShown  = 0;  // pictures handed to the screen
};

class WindowHost final : public Host {
  public:
    // Opens the window, loading SDL2 first (sdl_api.h). nullptr with a
    // one-line reason when libSDL2, SDL's video, the display or the fonts
    // cannot be had.
    static std::unique_ptr<WindowHost> Create(const WindowOptions& options, std::string& error);
    ~WindowHost() override;
    WindowHost(const WindowHost&)            = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void Attach(const Display* display) override;
    uint64_t NowUs() override;
    void WaitUntil(uint64_t deadlineUs, WaitReason reason) override;
    bool TakeKey(uint16_t& code) override;
    void Present() override;
    void Tone(unsigned hz) override;
    int RunChild(const ChildSpec& child) override;

    const WindowStats& Stats() const;
    // "gpu" or "surface": how the picture reaches the window (canvas.h).
    const char* DrawingWay() const;

    struct State;

  private:
    WindowHost();
    int WaitForChild(int pid);
    std::unique_ptr<State> s;
};

}  // namespace host::window
