// A small program for the window tests: a display of known cells in a real
// window. It writes the rasteriser's picture of that display, says "ready"
// and how it draws ("gpu" or "surface"),
// then reports every key as "key XXXX". F7 sounds 2000 Hz for 200 ms, F8
// scrolls one row (and writes the new picture), F9 runs a child that reads
// its standard input, Shift-F9 one that is a shell for the user.
//
//   window_probe TITLE PNG

#include "host/render/render.h"
#include "host/render_files/png_writer.h"
#include "host/window/window_host.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t index, r, g, b;
};

// The text-mode colours at the DAC registers the standard attribute palette names.
constexpr Rgb kColours[] = {
    {0x00,  0,  0,  0},
    {0x01,  0,  0, 42},
    {0x02,  0, 42,  0},
    {0x03,  0, 42, 42},
    {0x04, 42,  0,  0},
    {0x05, 42,  0, 42},
    {0x14, 42, 21,  0},
    {0x07, 42, 42, 42},
    {0x38, 21, 21, 21},
    {0x39, 21, 21, 63},
    {0x3A, 21, 63, 21},
    {0x3B, 21, 63, 63},
    {0x3C, 63, 21, 21},
    {0x3D, 63, 21, 63},
    {0x3E, 63, 63, 21},
    {0x3F, 63, 63, 63},
};

bool WritePicture(const host::Display& d, const std::string& path)
{
    std::vector<uint32_t> pixels(host::render::kWidth * host::render::kHeight);
    host::render::Rasterize(d, pixels.data());
    std::string error;
    if (!host::render::WritePng(path, pixels.data(), host::render::kWidth, host::render::kHeight,
                                error)) {
        std::fprintf(stderr, "window_probe: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_probe TITLE PNG\n");
        return 2;
    }
    std::vector<uint8_t> text(0x10000), dac(768);
    std::vector<uint8_t> palette = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (const Rgb& c : kColours) {
        dac[c.index * 3]     = c.r;
        dac[c.index * 3 + 1] = c.g;
        dac[c.index * 3 + 2] = c.b;
    }
    // Every row different, line-drawing characters (9th column) included;
    // no blinking attribute, so any moment shows the same picture.
    for (int row = 0; row < 409; ++row) {
        for (int col = 0; col < 80; ++col) {
            size_t at    = static_cast<size_t>(row * 160 + col * 2);
            text[at]     = static_cast<uint8_t>(0x20 + (row * 7 + col) % 224);
            text[at + 1] = static_cast<uint8_t>(((row + col / 8) % 15 + 1) | ((row / 3) % 8) << 4);
        }
    }
    host::Display d;
    d.textMemory       = text.data();
    d.videoMode        = 3;
    d.attributePalette = palette.data();
    d.dac              = dac.data();

    host::window::WindowOptions options;
    std::string error;
    if (!host::window::WindowOptionsFromEnvironment(options, error)) {
        std::fprintf(stderr, "window_probe: %s\n", error.c_str());
        return 2;
    }
    options.title = argv[1];
    auto window   = host::window::WindowHost::Create(options, error);
    if (!window) {
        std::fprintf(stderr, "window_probe: %s\n", error.c_str());
        return 2;
    }
    window->Attach(&d);
    window->Present();
    if (!WritePicture(d, argv[2])) {
        return 4;
    }
    std::printf("ready %s\n", window->DrawingWay());
    std::fflush(stdout);
    for (;;) {
        window->WaitUntil(host::kNoDeadline, host::WaitReason::KeyboardRead);
        uint16_t code = 0;
        while (window->TakeKey(code)) {
            std::printf("key %04X\n", code);
            std::fflush(stdout);
            if (code == 0x4200) {  // F8
                d.startAddress = static_cast<uint16_t>(d.startAddress + 80);
                ++d.frames;
                window->Present();
                if (!WritePicture(d, std::string(argv[2]) + ".scrolled.png")) {
                    return 4;
                }
                std::printf("scrolled\n");
            } else if (code == 0x4100) {  // F7: the bell's tone, 200 ms
                window->Tone(2000);
                window->WaitUntil(window->NowUs() + 200000, host::WaitReason::Timer);
                window->Tone(0);
                std::printf("toned\n");
            } else if (code == 0x4300) {  // F9
                host::ChildSpec child;
                child.program = "/bin/sh";
                child.args = {"-c", "if read line; then echo child-got; else echo child-none; fi"};
                child.env  = {"PATH=/usr/bin:/bin"};
                int result = window->RunChild(child);
                std::printf("child %d\n", result);
            } else if (code == 0x5C00) {  // Shift-F9: a shell for the user, as F5 starts one
                host::ChildSpec child;
                child.program     = "/bin/sh";
                child.env         = {"PATH=/usr/bin:/bin"};
                child.interactive = true;
                std::printf("child %d\n", window->RunChild(child));
            }
            std::fflush(stdout);
        }
    }
}
