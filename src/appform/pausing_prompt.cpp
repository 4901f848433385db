/*
 * Plays a tag whose one capital letter travels along the word, 100 ms a frame, until a key is
 * waiting. Each frame overwrites the one before it from the same column, which works because the
 * frames all show 12 characters.
 */
#include "appform/pausing_prompt.h"

#include "textui/pipe_writer.h"
#include "textui/primitives.h"

#include <array>

namespace {

constexpr std::array<const char*, 7> kFrames = {
    "|02[|0APausing |0F..|02]", "|02[|0ApAusing |0F..|02]", "|02[|0ApaUsing |0F..|02]",
    "|02[|0ApauSing |0F..|02]", "|02[|0ApausIng |0F..|02]", "|02[|0ApausiNg |0F..|02]",
    "|02[|0ApausinG |0F..|02]",
};
static_assert(kFrames.size() == 7);

// The capital runs along the word and back: the ends once a cycle, the rest twice.
constexpr std::array<int, 12> kCycle = {0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
static_assert(kCycle.size() == 12);

}  // namespace

void PausingPrompt(AppVariant variant)
{
    const uint16_t column = 34;
    // The stand-alone form ends each frame with a line end, so it sits one row higher.
    const uint16_t row    = variant == AppVariant::Viewer ? 25 : 24;
    SetCursorXY(column, row);
    while (true) {
        for (int frame : kCycle) {
            if (variant == AppVariant::Viewer) {
                PipeWrite(kFrames[static_cast<size_t>(frame)]);
            } else {
                PipeWriteLn(kFrames[static_cast<size_t>(frame)]);
            }
            SetCursorXY(column, row);
            WaitMs(100);
            // Tested after the wait: a key already waiting on entry still gets one frame.
            if (KeyWaiting()) {
                return;
            }
        }
        if (KeyWaiting()) {
            return;
        }
    }
}
