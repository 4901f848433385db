/*
 * Checks that CanvasIsSoftwareGl tells software OpenGL renderers from graphics cards by the
 * renderer string alone, so no GL context is needed.
 */
#include "host/window/canvas.h"

#include <gtest/gtest.h>

namespace host::window {
namespace {

struct Case {
    const char* renderer;  // GL_RENDERER as drivers report it
    bool software;
};

TEST(CanvasTest, SoftwareOpenGlIsPassedBy)
{
    // "LLVM" by itself must not count as software: the Radeon string contains it too, because that
    // driver compiles its shaders with LLVM, just as llvmpipe's does. The Mesa name likewise
    // appears on both sides of the table.
    const Case cases[] = {
        {                                           "llvmpipe (LLVM 15.0.6, 256 bits)",  true},
        {                                                                   "softpipe",  true},
        {                                                            "Mesa DRI swrast",  true},
        {                                                        "Software Rasterizer",  true},
        {                                   "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {                                          "NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {                                                                           "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasIsSoftwareGl(c.renderer), c.software) << c.renderer;
    }
}

}  // namespace
}  // namespace host::window
