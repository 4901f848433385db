/*
 * Turns the environment into output options, then a snapshot into the text left on the terminal.
 * The options come first, since their colour mode and character set shape both the frame built
 * from the snapshot and the rows planned from that frame.
 */
#include "host/terminal/last_screen.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace host::terminal {

bool LeaveOptionsFromEnvironment(int terminfoColours, LeaveOptions& options, std::string& error)
{
    Charset charset = Charset::CharsetUtf8;
    // On failure only error is written; options stays as it was.
    if (!GlyphCharsetFromEnv(std::getenv("QUIB_CHARSET"), std::getenv("LC_ALL"),
                             std::getenv("LC_CTYPE"), std::getenv("LANG"), charset)) {
        error = "QUIB_CHARSET must be utf8, ascii or cp437";
        return false;
    }
    const char* asked = std::getenv("QUIB_CHARSET");
    // An empty QUIB_CHARSET counts as unset, as it does in GlyphCharsetFromEnv.
    options.charsetByLocale =
        charset == Charset::CharsetAscii && (asked == nullptr || *asked == '\0');
    options.plan.charset = charset;
    const char* term     = std::getenv("TERM");
    options.plan.colour  = ColourModeFor(term, std::getenv("COLORTERM"), terminfoColours);
    // The Linux console knows no cursor shapes and would show the sequence.
    options.plan.cursorShapes = term == nullptr || std::strncmp(term, "linux", 5) != 0;
    options.blockAsSpace      = charset == Charset::CharsetAscii;
    return true;
}

std::string LeaveRowsText(const Snapshot& snapshot, const LeaveOptions& options)
{
    auto picture = std::make_unique<Frame>();
    FrameOptions frame;
    frame.colour       = options.plan.colour;
    frame.blockAsSpace = options.blockAsSpace;
    FrameBuild(snapshot, true, frame, *picture);
    // One past the last row kept: a cursor at row 5, column 0 keeps rows 0-4, at column 3 also row
    // 5.
    int end = FrameBiosCursorRow(snapshot) + (FrameBiosCursorCol(snapshot) > 0 ? 1 : 0);
    std::string out;
    PlanLeaveRows(*picture, end, options.termCols, options.plan, out);
    return out;
}

}  // namespace host::terminal
