#pragma once

#include "host/display.h"
#include "host/render/render.h"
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
// most of the CPU): the picture is drawn scaled from the rasteriser's cell
// lines (row_scaler.h), and only the cell lines that changed are drawn and
// sent. SDL's GPU renderer is used when the user names one in
// SDL_RENDER_DRIVER: one 720x400 upload a frame, the GPU scales.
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
    // Takes the display's picture as the one to show.
    void Upload(const Display& display);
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
    void SendPicture();

    std::vector<uint32_t> pixels;  // the GPU way's picture, 720x400
    // The surface way's picture: cell lines, their colours and width.
    std::vector<render::CellLine> lines;
    uint32_t colours[16] = {};
    int cellWidth        = 9;
    ScaledPicture shown;  // what the surface holds
    bool shownValid = false;
    Placement placed;  // where the surface way drew last
    ScalePlan plan;    // for `placed`
    // The picture in 0xAARRGGBB for a surface of another pixel format,
    // converted rectangle by rectangle.
    std::vector<uint32_t> converted;
    std::vector<SDL_Rect> rects;
};

}  // namespace host::window
