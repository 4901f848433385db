#pragma once

// Where the 720x400 picture goes in a window of a given size.
namespace host::window {

enum class Aspect {
    Square,     // one picture pixel is one screen pixel square
    FourThree,  // the picture is 4:3, as a VGA monitor showed 720x400
};

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;  // in window pixels, centred
    int factor = 0;  // the whole scale factor; 0 when the window is smaller than the picture
};

// The largest whole multiple of the picture that fits, centred; a window
// smaller than one multiple gets the picture shrunk to fit, its shape kept.
Placement LayoutPlace(int windowWidth, int windowHeight, Aspect aspect);

// The picture's height at a whole factor: 400 or, for 4:3, 540 a multiple.
int LayoutHeight(int factor, Aspect aspect);

}  // namespace host::window
