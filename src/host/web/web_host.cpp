#include "host/web/web_host.h"

#include "host/snapshot.h"
#include "host/headless/dumps.h"
#include "host/render/render.h"
#include "host/web/dom_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emscripten.h>
#include <vector>

// The page's side, in site/page.js, is reached through `Module.quibPage`:
// frame(pixels), tone(hz), fileWritten(path), ended(), toggleFullScreen().
// Waits and wakes go through `Module.quibWake`.

// The bodies are JavaScript, which the formatter would break.
// clang-format off

// Sleeps in the browser's event loop until the timeout (ms; negative: none)
// or until a key wakes it. `reason` is the WaitReason: in a keyboard read
// (2) the page may start the program afresh on dropped files.
EM_ASYNC_JS(void, QuibWait, (double timeoutMs, int reason), {
    // A run the page has replaced by a fresh one sleeps for good.
    const forever = () => new Promise(() => {});
    if (Module.quibStopped) {
        await forever();
    }
    await new Promise((resolve) => {
        let timer = null;
        Module.quibWake = () => {
            Module.quibWake = null;
            if (timer !== null) {
                clearTimeout(timer);
            }
            resolve();
        };
        if (timeoutMs >= 0) {
            timer = setTimeout(Module.quibWake, timeoutMs);
        }
        Module.quibWaitReason = ["timer", "retrace", "key", "poll"][reason];
        Module.quibWaitingForKey = reason === 2;
        if (reason === 2 && Module.quibPage) {
            Module.quibPage.waitingForKey(Module);
        }
    });
    Module.quibWaitingForKey = false;
    Module.quibWaitReason = null;
    if (Module.quibStopped) {
        await forever();
    }
});

// Hands the page a frame: 720x400 RGBA bytes at `pixels`, copied at once, so
// the canvas draws the latest at the display's own refresh.
EM_JS(void, QuibFrame, (const uint8_t* pixels, int width, int height), {
    if (Module.quibPage) {
        Module.quibPage.frame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
    }
});

EM_JS(void, QuibTone, (unsigned hz), {
    if (Module.quibPage) {
        Module.quibPage.tone(hz);
    }
});

EM_JS(void, QuibFileWritten, (const char* path), {
    if (Module.quibPage) {
        Module.quibPage.fileWritten(Module, UTF8ToString(path));
    }
});

EM_JS(void, QuibEnded, (), {
    if (Module.quibPage) {
        Module.quibPage.ended(Module);
    }
});

EM_JS(void, QuibToggleFullScreen, (), {
    if (Module.quibPage) {
        Module.quibPage.toggleFullScreen();
    }
});

EM_JS(void, QuibWakeUp, (), {
    if (Module.quibWake) {
        Module.quibWake();
    }
});

// clang-format on

namespace host::web {

namespace {

// QuibWait takes the reason by these numbers.
static_assert(static_cast<int>(WaitReason::Timer) == 0 &&
              static_cast<int>(WaitReason::Retrace) == 1 &&
              static_cast<int>(WaitReason::KeyboardRead) == 2 &&
              static_cast<int>(WaitReason::KeyPoll) == 3);

constexpr int kKeyQueueSize = 64;  // a typist far ahead of the program loses keys, as on a PC

}  // namespace

struct WebHost::State {
    const Display* display = nullptr;
    Snapshot last;
    Snapshot next;
    bool haveFrame = false;
    std::vector<uint32_t> pixels;
    DomKeyTranslator translator;
    std::array<uint16_t, kKeyQueueSize> keys{};
    int keyHead          = 0;
    int keyCount         = 0;
    uint64_t keysArrived = 0;
    unsigned toneHz      = 0;
    std::string stateJson;  // the test hook's last answer, kept for the page to read
};

namespace {

WebHost::State* current = nullptr;  // the page's keys go to the one host of this module

// The rasteriser's 0xAARRGGBB words to the canvas's R, G, B, A bytes.
void ToRgbaBytes(std::vector<uint32_t>& pixels)
{
    for (uint32_t& p : pixels) {
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

}  // namespace

bool WebAvailable()
{
    return true;
}

WebHost::WebHost() : s(std::make_unique<State>()) {}

std::unique_ptr<WebHost> WebHost::Create(std::string& /*error*/)
{
    std::unique_ptr<WebHost> h(new WebHost());
    h->s->pixels.resize(static_cast<size_t>(render::kWidth) * render::kHeight);
    current = h->s.get();
    return h;
}

WebHost::~WebHost()
{
    Present();  // the program's last screen stays on the page
    Tone(0);
    current = nullptr;
    QuibEnded();
}

void WebHost::Attach(const Display* display)
{
    s->display   = display;
    s->haveFrame = false;
}

uint64_t WebHost::NowUs()
{
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

void WebHost::WaitUntil(uint64_t deadlineUs, WaitReason reason)
{
    // Only a key that arrives now ends the wait early: keys already queued
    // wait for room in the BIOS buffer, and waking for them would spin.
    uint64_t arrived = s->keysArrived;
    for (;;) {
        if (s->keysArrived != arrived) {
            return;
        }
        uint64_t now = NowUs();
        if (now >= deadlineUs) {
            return;
        }
        double timeoutMs = -1;
        if (deadlineUs != kNoDeadline) {
            timeoutMs = std::ceil(static_cast<double>(deadlineUs - now) / 1000.0);
        }
        QuibWait(timeoutMs, static_cast<int>(reason));
    }
}

bool WebHost::TakeKey(uint16_t& code)
{
    if (s->keyCount == 0) {
        return false;
    }
    code       = s->keys[s->keyHead];
    s->keyHead = (s->keyHead + 1) % kKeyQueueSize;
    --s->keyCount;
    return true;
}

void WebHost::Present()
{
    if (s->display == nullptr) {
        return;
    }
    SnapshotTake(*s->display, s->next);
    if (s->haveFrame && s->next == s->last) {
        return;
    }
    render::Rasterize(*s->display, s->pixels.data());
    ToRgbaBytes(s->pixels);
    QuibFrame(reinterpret_cast<const uint8_t*>(s->pixels.data()), render::kWidth, render::kHeight);
    std::swap(s->last, s->next);
    s->haveFrame = true;
}

void WebHost::Tone(unsigned hz)
{
    if (hz != s->toneHz) {
        s->toneHz = hz;
        QuibTone(hz);
    }
}

int WebHost::RunChild(const ChildSpec& /*child*/)
{
    return kChildUnsupported;  // a page runs no processes: F5 says so
}

void WebHost::FileWritten(const std::string& hostPath)
{
    QuibFileWritten(hostPath.c_str());
}

}  // namespace host::web

// Called by the page.
extern "C" {

// One keydown: its KeyboardEvent.code and .key and the modifiers as
// bios_keys names them. Returns 1 when the program took it (the page then
// keeps the browser's own use of the key from happening).
EMSCRIPTEN_KEEPALIVE int QuibKeyDown(const char* code, const char* key, unsigned modifiers)
{
    using host::web::current;
    if (current == nullptr) {
        return 0;
    }
    bool fullScreen     = false;
    host::KeyCodes keys = current->translator.KeyDown(code, key, modifiers, fullScreen);
    if (fullScreen) {
        QuibToggleFullScreen();
    }
    for (int i = 0; i < keys.count; ++i) {
        if (current->keyCount < host::web::kKeyQueueSize) {
            int at            = (current->keyHead + current->keyCount) % host::web::kKeyQueueSize;
            current->keys[at] = keys.codes[i];
            ++current->keyCount;
            ++current->keysArrived;
        }
    }
    if (keys.count > 0) {
        QuibWakeUp();
    }
    return 1;
}

// The PC's state as the headless host's `state` dump writes it: the test
// hook of the page. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* QuibStateJson()
{
    using host::web::current;
    if (current == nullptr || current->display == nullptr) {
        return "{}";
    }
    uint64_t nowUs = static_cast<uint64_t>(emscripten_get_now() * 1000.0);
    current->stateJson =
        host::headless::DumpState(*current->display, nowUs, static_cast<size_t>(current->keyCount));
    return current->stateJson.c_str();
}
}
