#pragma once

#include "host/window/window_layout.h"

#include <SDL_render.h>
#include <SDL_video.h>
#include <cstdint>
#include <string>
#include <vector>

// Puts the 720x400 picture into the window, scaled and centred. Two ways:
// a GPU renderer (one 720x400 upload a frame; the GPU scales), or, where
// OpenGL is only a software rasteriser (no GPU: virtual machines, remote
// and virtual X servers), the window's own surface, scaled into directly,
// which costs a fraction of what a software OpenGL would.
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
    // Takes the picture in Pixels() as the one to show.
    void Upload();
    // Shows the last picture; `whole` repaints the borders as well.
    void Draw(bool whole);
    // The renderer lost its textures (SDL_RENDER_DEVICE_RESET).
    void Reset();
    // "gpu" or "surface", for the documentation's figures.
    const char* Way() const;

  private:
    void DrawGpu();
    void DrawSurface(bool whole);
    void ScaleRow(const uint32_t* in, uint32_t* out, const Placement& p) const;

    SDL_Window* window     = nullptr;
    Aspect aspect          = Aspect::Square;
    SDL_Renderer* renderer = nullptr;  // null: the surface way
    SDL_Texture* picture   = nullptr;  // 720x400, streaming
    SDL_Texture* stretch   = nullptr;  // the 4:3 picture's whole-factor copy
    int stretchWidth       = 0;
    int stretchHeight      = 0;
    bool canTarget         = false;
    std::vector<uint32_t> pixels;  // the picture
    Placement placed;              // where the surface way drew last
    std::vector<int> columnMap;    // picture column of each window column
    std::vector<uint32_t> row;     // one scaled row in the picture's format
};

// True for the names of OpenGL's software rasterisers (llvmpipe, softpipe, swrast).
bool CanvasIsSoftwareGl(const char* rendererName);

}  // namespace host::window
