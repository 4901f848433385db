/*
 * Opens the SDL library at run time and looks up its functions into one table for the process.
 * SdlLoad makes a single attempt and keeps its outcome in a static record; Sdl hands out the table
 * from that record, so SdlLoad must have succeeded before a call goes through it.
 */
#include "host/window/sdl_api.h"

#include <dlfcn.h>

namespace host::window {

namespace {

struct Loaded {
    SdlApi api;
    bool tried = false;
    bool ok    = false;
    std::string error;
};

Loaded& State()
{
    static Loaded loaded;
    return loaded;
}

void Open(Loaded& l)
{
    // Never closed: SDL's threads (audio, the event watch of the desktop)
    // and its atexit handlers must find their code until the process ends.
    void* lib = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* why = dlerror();
        // dlerror may give null, so the library's name stands in.
        l.error         = why != nullptr ? why : kSdlLibrary;
        return;
    }
    SdlApi api;
    bool complete = true;
#define QUIB_SDL_RESOLVE(name)                                                                     \
    if (complete) {                                                                                \
        api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, "SDL_" #name));                 \
        if (api.name == nullptr) {                                                                 \
            l.error  = std::string(kSdlLibrary) + " has no SDL_" #name ": too old an SDL2";        \
            complete = false;                                                                      \
        }                                                                                          \
    }
    // After the first missing function the rest are skipped, so the error names that one.
    QUIB_SDL_FUNCTIONS(QUIB_SDL_RESOLVE)
#undef QUIB_SDL_RESOLVE
    if (complete) {
        // Copied only when complete: a failed look-up leaves every field null.
        l.api = api;
        l.ok  = true;
    }
}

}  // namespace

bool SdlLoad(std::string& error)
{
    Loaded& l = State();
    if (!l.tried) {
        l.tried = true;
        Open(l);
    }
    if (!l.ok) {
        error = l.error;
    }
    return l.ok;
}

const SdlApi& Sdl()
{
    return State().api;
}

}  // namespace host::window
