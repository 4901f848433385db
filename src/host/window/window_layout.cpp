/*
 * Computes the picture's size and position from integers alone: LayoutPlace tries a whole factor
 * first and falls back to shrinking along the tighter side.
 */
#include "host/window/window_layout.h"

#include "host/render/render.h"

#include <algorithm>

namespace host::window {

int LayoutHeight(int factor, Aspect aspect)
{
    // 4:3 of 720 columns is 540 lines.
    return factor * (aspect == Aspect::FourThree ? render::kWidth * 3 / 4 : render::kHeight);
}

Placement LayoutPlace(int windowWidth, int windowHeight, Aspect aspect)
{
    Placement p;
    windowWidth    = std::max(windowWidth, 1);
    windowHeight   = std::max(windowHeight, 1);
    int baseHeight = LayoutHeight(1, aspect);
    // A 1500x900 window with square pixels gives min(2, 2) = 2: a 1440x800 picture at 30,50.
    p.factor       = std::min(windowWidth / render::kWidth, windowHeight / baseHeight);
    if (p.factor >= 1) {
        p.width  = p.factor * render::kWidth;
        p.height = LayoutHeight(p.factor, aspect);
    } else if (windowWidth * baseHeight <= windowHeight * render::kWidth) {
        // Width is the tighter side: 360x400 with square pixels gives 360x200, 100 down.
        p.width  = windowWidth;
        p.height = std::max(1, windowWidth * baseHeight / render::kWidth);
    } else {
        p.height = windowHeight;
        p.width  = std::max(1, windowHeight * render::kWidth / baseHeight);
    }
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

}  // namespace host::window
