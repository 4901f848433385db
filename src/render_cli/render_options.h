#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// quib-render's command line, read on the host before any PC powers on.

enum class RenderAction { RenderRun, RenderHelp, RenderVersion, RenderBadUsage };

struct RenderOptions {
    RenderAction action = RenderAction::RenderRun;
    std::vector<std::string> files;  // as typed
    std::string output;              // -o: the one file's image
    std::string folder;              // -d: every image into it
    bool recursive    = false;       // -r: folders' pictures, their paths mirrored under -d
    bool all          = false;       // --all: the whole picture through the tall-picture loader
    bool sauce        = false;       // --sauce: the SAUCE-aware viewer's rules
    bool ice          = false;       // --ice: attribute bit 7 brightens the background
    bool eightDots    = false;       // --8: 640 pixels a line
    bool fiftyRows    = false;       // --mode 50: the 8x8 font of 80x50
    int scale         = 1;           // --scale 1-4
    bool aspect       = false;       // --aspect 4:3
    int screen        = 0;           // --screen N: only that screen's rows; 0 for all
    int jobs          = 0;           // -j: worker processes; 0 for the number of cores
    bool quiet        = false;       // -q: no progress line
    bool keepExisting = false;       // -n: an existing image is never replaced
    std::string error;               // RenderBadUsage: one line
};

// `args` without the program's name. Options may stand anywhere before "--";
// short options take their value as the next word or joined ("-j8").
RenderOptions ParseRenderOptions(std::span<const std::string_view> args);

// The --help text.
std::string RenderUsage();
