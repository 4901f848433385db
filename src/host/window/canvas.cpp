/*
 * Draws a display's picture into an SDL window in one of two ways, chosen in Open and told apart
 * afterwards by whether renderer is null. Upload turns the display into pixels sent to a texture,
 * or into cell lines kept in memory; Draw then puts the latest of these on screen, so Upload comes
 * before the Draw that is to show it. The surface way remembers what it drew last and where, and
 * repaints only the difference, while the GPU way composes the whole output anew. The SDL table
 * must be loaded before Open is called.
 */
#include "host/window/canvas.h"

#include "host/render/render.h"
#include "host/window/sdl_api.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace host::window {

Canvas::~Canvas()
{
    Close();
}

bool Canvas::Open(SDL_Window* w, Aspect a, std::string& error)
{
    window             = w;
    aspect             = a;
    const char* driver = Sdl().GetHint(SDL_HINT_RENDER_DRIVER);
    // An unset hint and an empty one both mean the surface way.
    if (driver != nullptr && *driver != '\0') {
        // No vsync: the PC's own 70 Hz clock paces the frames, and a present
        // that waited for a 60 Hz monitor would make it drop them. A renderer
        // that cannot start leaves the surface way: the setting may be the
        // desktop's, made for other programs.
        renderer = Sdl().CreateRenderer(window, -1, 0);
        if (renderer != nullptr) {
            // Filled before any Upload, so a Reset that comes first sends black instead of reading
            // an empty vector.
            pixels.assign(static_cast<size_t>(render::kWidth) * render::kHeight, 0xFF000000u);
            SDL_RendererInfo info;
            // Without render targets DrawGpu leaves out the stretch texture and scales the picture
            // in one step.
            canTarget = Sdl().GetRendererInfo(renderer, &info) == 0 &&
                        (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
            picture =
                Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    render::kWidth, render::kHeight);
            if (picture != nullptr) {
                return true;
            }
            // A renderer without its texture is given up as well. It must be null again, since the
            // other methods choose their way by it.
            Sdl().DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    // The window host set SDL_HINT_FRAMEBUFFER_ACCELERATION to 0 before the
    // window was made: the surface is plain memory shared with the X server.
    pixels = {};
    lines.assign(static_cast<size_t>(render::kHeight) * render::kCellColumns, 0);
    std::fill(std::begin(colours), std::end(colours), 0xFF000000u);
    // Makes the next DrawSurface paint everything, whatever `shown` still holds.
    shownValid = false;
    if (Sdl().GetWindowSurface(window) == nullptr) {
        error = std::string("cannot draw in a window: ") + Sdl().GetError();
        return false;
    }
    return true;
}

void Canvas::Close()
{
    // Textures go before their renderer: SDL_DestroyRenderer frees the textures it still has, and
    // the pointers here would dangle. Each pointer is cleared, so the destructor may call Close a
    // second time. The window itself is not destroyed here.
    if (stretch != nullptr) {
        Sdl().DestroyTexture(stretch);
        stretch = nullptr;
    }
    if (picture != nullptr) {
        Sdl().DestroyTexture(picture);
        picture = nullptr;
    }
    if (renderer != nullptr) {
        Sdl().DestroyRenderer(renderer);
        renderer = nullptr;
    }
    window = nullptr;
}

void Canvas::Upload(const Display& display)
{
    if (renderer != nullptr) {
        // With the 8-dot clock the picture is 640 pixels wide: centred in
        // the 720 of the window, black either side.
        int margin = (render::kWidth - render::RasterWidth(display)) / 2;
        // For a 640 pixel raster the margin is (720 - 640) / 2 = 40. The side columns are cleared
        // because they may hold pixels of an earlier 720 pixel picture; at that width the margin
        // is 0 and no clearing is needed.
        if (margin > 0) {
            std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
        }
        render::Rasterize(display, pixels.data() + margin, render::kWidth);
        SendPicture();
    } else {
        render::RasterizeCellLines(display, lines.data(), colours);
        // Over 80 columns a 720 pixel raster gives 9, a 640 pixel one 8.
        cellWidth = render::RasterWidth(display) / render::kCellColumns;
    }
}

void Canvas::SendPicture()
{
    if (picture != nullptr) {
        Sdl().UpdateTexture(picture, nullptr, pixels.data(),
                            render::kWidth * static_cast<int>(sizeof(uint32_t)));
    }
}

// The pixels are in ordinary memory and outlive the lost textures, so the picture is sent again
// without a new Upload. The stretch texture stays null until DrawGpu needs it.
void Canvas::Reset()
{
    if (renderer == nullptr) {
        return;
    }
    if (stretch != nullptr) {
        Sdl().DestroyTexture(stretch);
        stretch = nullptr;
    }
    if (picture != nullptr) {
        Sdl().DestroyTexture(picture);
    }
    // If this fails picture is null: SendPicture and DrawGpu then do nothing, but Upload keeps the
    // pixels current for a later Reset.
    picture = Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  render::kWidth, render::kHeight);
    SendPicture();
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
    Sdl().GetRendererOutputSize(renderer, &outW, &outH);
    Placement p = LayoutPlace(outW, outH, aspect);
    Sdl().SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Clears the borders along with the rest, which is why this way has no use for `whole`.
    Sdl().RenderClear(renderer);
    SDL_Rect dst{p.x, p.y, p.width, p.height};
    SDL_Texture* source = picture;
    if (p.factor >= 1 && aspect == Aspect::FourThree && canTarget) {
        // Whole multiples first (crisp columns, whole lines), then a gentle
        // linear squeeze of the lines alone.
        int w = p.factor * render::kWidth;
        // The height is rounded up to whole multiples of 400: for a placed height of 1080, (1080 +
        // 399) / 400 is 3 and h is 1200. The linear step then never has to enlarge the lines.
        int h = render::kHeight * ((p.height + render::kHeight - 1) / render::kHeight);
        if (stretch == nullptr || stretchWidth != w || stretchHeight != h) {
            if (stretch != nullptr) {
                Sdl().DestroyTexture(stretch);
            }
            stretch       = Sdl().CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                SDL_TEXTUREACCESS_TARGET, w, h);
            // The size is kept so that the texture is reused from frame to frame. If creating it
            // failed, stretch is null: this frame copies picture directly and the next one tries
            // again.
            stretchWidth  = w;
            stretchHeight = h;
        }
        if (stretch != nullptr && Sdl().SetRenderTarget(renderer, stretch) == 0) {
            Sdl().SetTextureScaleMode(picture, SDL_ScaleModeNearest);
            Sdl().RenderCopy(renderer, picture, nullptr, nullptr);
            // Back to the window's output, or the last copy would land in the stretch texture.
            Sdl().SetRenderTarget(renderer, nullptr);
            Sdl().SetTextureScaleMode(stretch, SDL_ScaleModeLinear);
            source = stretch;
        }
    }
    if (source == picture) {
        // Nearest suits whole multiples; at other scales it would make some columns wider than
        // their neighbours.
        bool sharp = p.factor >= 1 && aspect == Aspect::Square;
        Sdl().SetTextureScaleMode(picture, sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    Sdl().RenderCopy(renderer, source, nullptr, &dst);
    Sdl().RenderPresent(renderer);
}

void Canvas::DrawSurface(bool whole)
{
    // Asked for at each draw, because SDL replaces the surface when the window changes size.
    SDL_Surface* surface = Sdl().GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    Placement p = LayoutPlace(surface->w, surface->h, aspect);
    bool moved =
        p.x != placed.x || p.y != placed.y || p.width != placed.width || p.height != placed.height;
    // The test for an empty plan covers a first placement that happens to equal the default one.
    if (moved || plan.columnStart.empty()) {
        plan = ScalePlanMake(p);
    }
    bool all = whole || moved || !shownValid;
    if (SDL_MUSTLOCK(surface) && Sdl().LockSurface(surface) != 0) {
        return;
    }
    if (all) {
        Sdl().FillRect(surface, nullptr, Sdl().MapRGB(surface->format, 0, 0, 0));
    }
    // Both formats keep red, green and blue where the scaler puts them, so it can write straight
    // into the surface. Others go through `converted`.
    bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                  surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    int bytes  = surface->format->BytesPerPixel;
    auto* base = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<ptrdiff_t>(p.y) * surface->pitch + static_cast<ptrdiff_t>(p.x) * bytes;
    ScaleTarget target{base, surface->pitch};
    if (!direct) {
        converted.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        target = {reinterpret_cast<uint8_t*>(converted.data()),
                  p.width * static_cast<int>(sizeof(uint32_t))};
    }
    std::vector<ScaledRect> drawn =
        ScaleCellLines(plan, target, lines.data(), colours, cellWidth, shown, all);
    rects.clear();
    // Only the drawn rectangles are converted; the rest of `converted` may be stale and is not
    // read.
    for (const ScaledRect& r : drawn) {
        if (!direct) {
            Sdl().ConvertPixels(r.right - r.left, r.bottom - r.top, SDL_PIXELFORMAT_ARGB8888,
                                converted.data() + static_cast<ptrdiff_t>(r.top) * p.width + r.left,
                                target.pitch, surface->format->format,
                                base + static_cast<ptrdiff_t>(r.top) * surface->pitch +
                                    static_cast<ptrdiff_t>(r.left) * bytes,
                                surface->pitch);
        }
        // The scaler counts from the picture's corner, SDL from the window's.
        rects.push_back(SDL_Rect{p.x + r.left, p.y + r.top, r.right - r.left, r.bottom - r.top});
    }
    if (SDL_MUSTLOCK(surface)) {
        Sdl().UnlockSurface(surface);
    }
    // Noted only once drawn: after a failed lock above, a moved picture still counts as moved at
    // the next draw.
    shownValid = true;
    placed     = p;
    if (all) {
        Sdl().UpdateWindowSurface(window);
    } else if (!rects.empty()) {
        Sdl().UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }
}

}  // namespace host::window
