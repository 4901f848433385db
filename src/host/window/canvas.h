#pragma once

#include "host/window/row_scaler.h"
#include "host/window/window_layout.h"

#include <SDL_render.h>
#include <SDL_video.h>
#include <cstdint>
#include <string>
#include <vector>

// Puts the 720x400 picture into the window, scaled and centred. By default
// into the window's own surface, without OpenGL (on a machine without a GPU
// OpenGL is Mesa's software rasteriser, which alone costs some 70 MiB and
// most of the CPU): the picture is scaled by rows (row_scaler.h) and only
// the lines that changed are drawn and sent. SDL's GPU renderer is used
// when the user names one in SDL_RENDER_DRIVER: one 720x400 upload a frame,
// the GPU scales.
namespace host::window {

class Canvas {
  public:
    Canvas()                         = default;
    Canvas(const Canvas&)            = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas();

    // False with a one-line reason when the window cannot be drawn in.
    bool Open(SDL_Window* window, Aspect aspect, std::string& error);
    void Close();
    // Where the next picture is drawn: 720x400 of 0xAARRGGBB.
    uint32_t* Pixels();
    // Takes the picture in Pixels() as the one to show. `moved`: the display
    // start changed, so that every row has moved and no line is worth
    // comparing with the one on screen.
    void Upload(bool moved = true);
    // Shows the last picture; `whole` repaints the borders as well.
    void Draw(bool whole);
    // The renderer lost its textures (SDL_RENDER_DEVICE_RESET).
    void Reset();
    // "gpu" or "surface", for the documentation's figures.
    const char* Way() const;

  private:
    void DrawGpu();
    void DrawSurface(bool whole);

    SDL_Window* window     = nullptr;
    Aspect aspect          = Aspect::Square;
    SDL_Renderer* renderer = nullptr;  // null: the surface way
    SDL_Texture* picture   = nullptr;  // 720x400, streaming
    SDL_Texture* stretch   = nullptr;  // the 4:3 picture's whole-factor copy
    int stretchWidth       = 0;
    int stretchHeight      = 0;
    bool canTarget         = false;
    std::vector<uint32_t> pixels;  // the picture
    std::vector<uint32_t> shown;   // the picture the surface holds, to find changed lines
    bool shownValid   = false;
    bool pictureMoved = true;   // Upload's `moved` since the last draw
    Placement placed;           // where the surface way drew last
    ScalePlan plan;             // for `placed`
    std::vector<uint32_t> row;  // one widened line, plus its slack
    std::vector<SDL_Rect> rects;
};

}  // namespace host::window
