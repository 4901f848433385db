#include "host/window/canvas.h"

#include "host/render/render.h"

#include <SDL.h>
#include <cstring>

namespace host::window {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// The OpenGL implementation's name behind an SDL renderer, or "".
const char* GlRendererName(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return "";
    }
    // SDL leaves the renderer's context current after creating it.
    using GetString           = const unsigned char* (*)(unsigned);
    auto getString            = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

void Canvas::ScaleRow(const uint32_t* in, uint32_t* out, const Placement& p) const
{
    // Whole factors are the common case and repeat each pixel; others look
    // the column up.
    if (p.factor == 1 && p.width == render::kWidth) {
        std::memcpy(out, in, render::kWidth * sizeof(uint32_t));
    } else if (p.factor == 2 && p.width == 2 * render::kWidth) {
        // A pixel twice is one 64-bit store.
        for (int x = 0; x < render::kWidth; ++x) {
            uint64_t twice = in[x] * 0x0000000100000001ull;
            std::memcpy(out + 2 * x, &twice, sizeof twice);
        }
    } else if (p.factor >= 1 && p.width == p.factor * render::kWidth) {
        for (int x = 0; x < render::kWidth; ++x) {
            for (int k = 0; k < p.factor; ++k) {
                *out++ = in[x];
            }
        }
    } else {
        for (int x = 0; x < p.width; ++x) {
            out[x] = in[columnMap[static_cast<size_t>(x)]];
        }
    }
}

bool CanvasIsSoftwareGl(const char* rendererName)
{
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(rendererName, soft) != nullptr) {
            return true;
        }
    }
    return false;
}

Canvas::~Canvas()
{
    Close();
}

bool Canvas::Open(SDL_Window* w, Aspect a, std::string& error)
{
    window = w;
    aspect = a;
    pixels.assign(static_cast<size_t>(render::kWidth) * render::kHeight, 0xFF000000u);
    // No vsync: the PC's own 70 Hz clock paces the frames, and a present
    // that waited for a 60 Hz monitor would make it drop them.
    renderer       = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    bool userChose = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (renderer != nullptr && !userChose && CanvasIsSoftwareGl(GlRendererName(renderer))) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (renderer != nullptr) {
        SDL_RendererInfo info;
        canTarget = SDL_GetRendererInfo(renderer, &info) == 0 &&
                    (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    render::kWidth, render::kHeight);
        if (picture != nullptr) {
            return true;
        }
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    // The surface way; its frame buffer must not go through OpenGL either.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) {
        error = std::string("cannot draw in a window: ") + SDL_GetError();
        return false;
    }
    return true;
}

void Canvas::Close()
{
    if (stretch != nullptr) {
        SDL_DestroyTexture(stretch);
        stretch = nullptr;
    }
    if (picture != nullptr) {
        SDL_DestroyTexture(picture);
        picture = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    window = nullptr;
}

uint32_t* Canvas::Pixels()
{
    return pixels.data();
}

void Canvas::Upload()
{
    if (picture != nullptr) {
        SDL_UpdateTexture(picture, nullptr, pixels.data(),
                          render::kWidth * static_cast<int>(sizeof(uint32_t)));
    }
}

void Canvas::Reset()
{
    if (renderer == nullptr) {
        return;
    }
    if (stretch != nullptr) {
        SDL_DestroyTexture(stretch);
        stretch = nullptr;
    }
    if (picture != nullptr) {
        SDL_DestroyTexture(picture);
    }
    picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                render::kWidth, render::kHeight);
    Upload();
}

const char* Canvas::Way() const
{
    return renderer != nullptr ? "gpu" : "surface";
}

void Canvas::Draw(bool whole)
{
    if (renderer != nullptr) {
        DrawGpu();
    } else if (window != nullptr) {
        DrawSurface(whole);
    }
}

void Canvas::DrawGpu()
{
    if (picture == nullptr) {
        return;
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    Placement p = LayoutPlace(outW, outH, aspect);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect dst{p.x, p.y, p.width, p.height};
    SDL_Texture* source = picture;
    if (p.factor >= 1 && aspect == Aspect::FourThree && canTarget) {
        // Whole multiples first (crisp columns, whole lines), then a gentle
        // linear squeeze of the lines alone.
        int w = p.factor * render::kWidth;
        int h = render::kHeight * ((p.height + render::kHeight - 1) / render::kHeight);
        if (stretch == nullptr || stretchWidth != w || stretchHeight != h) {
            if (stretch != nullptr) {
                SDL_DestroyTexture(stretch);
            }
            stretch       = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_TARGET, w, h);
            stretchWidth  = w;
            stretchHeight = h;
        }
        if (stretch != nullptr && SDL_SetRenderTarget(renderer, stretch) == 0) {
            SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
            SDL_RenderCopy(renderer, picture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_SetTextureScaleMode(stretch, SDL_ScaleModeLinear);
            source = stretch;
        }
    }
    if (source == picture) {
        bool sharp = p.factor >= 1 && aspect == Aspect::Square;
        SDL_SetTextureScaleMode(picture, sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    SDL_RenderCopy(renderer, source, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

void Canvas::DrawSurface(bool whole)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    Placement p = LayoutPlace(surface->w, surface->h, aspect);
    bool moved =
        p.x != placed.x || p.y != placed.y || p.width != placed.width || p.height != placed.height;
    if (whole || moved) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    if (static_cast<int>(columnMap.size()) != p.width) {
        columnMap.resize(static_cast<size_t>(p.width));
        for (int x = 0; x < p.width; ++x) {
            columnMap[static_cast<size_t>(x)] = (2 * x + 1) * render::kWidth / (2 * p.width);
        }
        row.resize(static_cast<size_t>(p.width));
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    // The picture pixel under each window pixel's centre: whole factors repeat
    // pixels and lines exactly; a repeated line is copied, not scaled again.
    bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                  surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    int bytes         = surface->format->BytesPerPixel;
    auto* base        = static_cast<uint8_t*>(surface->pixels);
    uint8_t* previous = nullptr;
    int previousLine  = -1;
    for (int y = 0; y < p.height; ++y) {
        int line     = (2 * y + 1) * render::kHeight / (2 * p.height);
        uint8_t* out = base + static_cast<ptrdiff_t>(p.y + y) * surface->pitch +
                       static_cast<ptrdiff_t>(p.x) * bytes;
        if (line == previousLine) {
            std::memcpy(out, previous, static_cast<size_t>(p.width) * bytes);
            continue;
        }
        const uint32_t* in = pixels.data() + static_cast<ptrdiff_t>(line) * render::kWidth;
        uint32_t* target   = direct ? reinterpret_cast<uint32_t*>(out) : row.data();
        ScaleRow(in, target, p);
        if (!direct) {
            SDL_ConvertPixels(p.width, 1, SDL_PIXELFORMAT_ARGB8888, row.data(), p.width * 4,
                              surface->format->format, out, surface->pitch);
        }
        previous     = out;
        previousLine = line;
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (whole || moved) {
        SDL_UpdateWindowSurface(window);
    } else {
        SDL_Rect r{p.x, p.y, p.width, p.height};
        SDL_UpdateWindowSurfaceRects(window, &r, 1);
    }
    placed = p;
}

}  // namespace host::window
