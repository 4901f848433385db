#pragma once

#include "render_cli/render_jobs.h"
#include "render_cli/render_options.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// One picture drawn into one image: loaded by the viewer's loader on a PC
// of this process (powered on again whenever the picture's folder changes,
// drive C: on that folder, virtual time, no display host), then drawn by
// the VGA rasteriser, rows 1 to the lowest row the picture reaches.

enum class RenderOutcome { RenderWritten, RenderKept, RenderFailed };

struct RenderResult {
    RenderOutcome outcome = RenderOutcome::RenderFailed;
    std::string message;  // RenderFailed: the reason; else a note, or empty
};

RenderResult RenderPicture(const RenderJob& job, const RenderOptions& options);

// True when a host name is its own DOS name whatever else its folder holds
// (an upper-case 8.3 name without '~'), so that no listing of the folder is
// needed to find it: DOS gives a valid 8.3 name to the first entry that
// spells it, in byte order, and aliases of the form NAME~N.EXT to the rest.
bool IsOwnDosName(std::string_view hostName);

// The image's height in pixel lines for `lines` lines of the picture,
// `width` pixels wide: each line `scale` times, and with the 4:3 aspect
// stretched to what a 4:3 monitor showed (400 lines to 3/4 of the width).
int ImageHeight(int lines, int width, int scale, bool aspect);
// The picture's line drawn on image line y: every image line shows a whole
// line of the picture, so the palette stays.
int SourceLine(int y, int lines, int imageHeight);

// Title and Author of a SAUCE record ("SAUCE00" at its start), trailing
// blanks and zero bytes cut, as UTF-8 from code page 437; empty when the
// record has none.
struct SauceTexts {
    std::string title;
    std::string author;
};
SauceTexts SauceTextsOf(const std::array<uint8_t, 128>& record);
