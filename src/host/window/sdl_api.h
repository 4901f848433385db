#pragma once

#include <SDL.h>
#include <string>

// SDL2, opened at run time: only a process that shows a window or plays the
// tone maps libSDL2 and the desktop libraries behind it; the headless and
// terminal hosts start without them. SDL's headers give the types and
// constants; every call goes through the one table below.
namespace host::window {

// The SDL functions the window host calls, in one list: the table's fields
// and the look-up by name are both made from it.
#define QUIB_SDL_FUNCTIONS(X)                                                                      \
    X(CloseAudioDevice)                                                                            \
    X(ConvertPixels)                                                                               \
    X(CreateRenderer)                                                                              \
    X(CreateTexture)                                                                               \
    X(CreateWindow)                                                                                \
    X(DestroyRenderer)                                                                             \
    X(DestroyTexture)                                                                              \
    X(DestroyWindow)                                                                               \
    X(FillRect)                                                                                    \
    X(GetDisplayUsableBounds)                                                                      \
    X(GetError)                                                                                    \
    X(GetHint)                                                                                     \
    X(GetRendererInfo)                                                                             \
    X(GetRendererOutputSize)                                                                       \
    X(GetWindowSurface)                                                                            \
    X(InitSubSystem)                                                                               \
    X(LockSurface)                                                                                 \
    X(MapRGB)                                                                                      \
    X(MinimizeWindow)                                                                              \
    X(OpenAudioDevice)                                                                             \
    X(PauseAudioDevice)                                                                            \
    X(PollEvent)                                                                                   \
    X(PushEvent)                                                                                   \
    X(Quit)                                                                                        \
    X(QuitSubSystem)                                                                               \
    X(RaiseWindow)                                                                                 \
    X(RegisterEvents)                                                                              \
    X(RenderClear)                                                                                 \
    X(RenderCopy)                                                                                  \
    X(RenderPresent)                                                                               \
    X(RestoreWindow)                                                                               \
    X(SetHint)                                                                                     \
    X(SetHintWithPriority)                                                                         \
    X(SetRenderDrawColor)                                                                          \
    X(SetRenderTarget)                                                                             \
    X(SetTextureScaleMode)                                                                         \
    X(SetWindowFullscreen)                                                                         \
    X(SetWindowMinimumSize)                                                                        \
    X(SetWindowTitle)                                                                              \
    X(ShowCursor)                                                                                  \
    X(StartTextInput)                                                                              \
    X(StopTextInput)                                                                               \
    X(UnlockSurface)                                                                               \
    X(UpdateTexture)                                                                               \
    X(UpdateWindowSurface)                                                                         \
    X(UpdateWindowSurfaceRects)                                                                    \
    X(WaitEvent)                                                                                   \
    X(WaitEventTimeout)

// SDL_Xxx is the field Xxx: Sdl().CreateWindow(...).
struct SdlApi {
#define QUIB_SDL_FIELD(name) decltype(&::SDL_##name) name = nullptr;
    QUIB_SDL_FUNCTIONS(QUIB_SDL_FIELD)
#undef QUIB_SDL_FIELD
};

// The library's name as its package installs it (the run-time package,
// without the development files' unversioned link).
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Opens SDL the first time and fills the table; later calls answer at once.
// False with a one-line reason when the library or one of its functions is
// missing; a failure is final for the process.
bool SdlLoad(std::string& error);
// The table; its fields are null until SdlLoad has succeeded.
const SdlApi& Sdl();

}  // namespace host::window
