#include "viewer/art_viewer.h"

#include "ansi/ansi_screen.h"
#include "dos/exec.h"
#include "pc/dos_codes.h"
#include "pc/interrupts.h"
#include "pc/key_codes.h"
#include "pc/ports.h"
#include "textui/console.h"
#include "textui/primitives.h"
#include "textui/short_string.h"
#include "viewer/sauce_flags.h"
#include "viewer/tall_picture.h"
#include "viewer/viewer_state.h"

#include <algorithm>

namespace {

constexpr uint16_t kScreenRows     = 25;
constexpr int32_t kScanLinesPerRow = 16;
constexpr uint8_t kRetraceBit      = 0x08;  // input status 1, bit 3
constexpr int32_t kAutoStep        = 8;     // scan lines a frame, half a row in 80x25
// Rows copied into text memory beyond the window on either side: more than
// the fastest scroll (20 scan lines) moves in a frame.
constexpr int32_t kRowsAhead = 4;

struct ViewerRun {
    int8_t speed         = 0;
    uint8_t frameCounter = 0;
    uint8_t lastKey      = 0;  // kept from frame to frame
    uint8_t extendedKey  = 0;
    bool leave           = false;
    // The SAUCE-aware viewer: the display the record asks for, and whether
    // the picture lives in the tall buffer rather than in text memory.
    SauceDisplay sauce;
    bool tall = false;
};
ViewerRun run;

// The rows scrolled over: the highest row, as far as the picture's memory holds.
uint16_t PictureHeight()
{
    return ScrollHeight(AnsiMaxRow, run.tall ? kTallRows : kTextSegmentRows);
}

bool SauceAware()
{
    return DosGetEnv("QUIB_SAUCE") == "1";
}

void WaitRetraceBit(bool set)
{
    // The PC turns this poll into a sleep until the next edge.
    while (((pc::PortIn(pc::kPortInputStatus1) & kRetraceBit) != 0) != set) {
    }
}

void WriteCrtc(uint8_t index, uint8_t value)
{
    // One 16-bit OUT: the index to 3D4h, the value to 3D5h.
    pc::PortOutWord(pc::kPortCrtcIndex, static_cast<uint16_t>(value << 8 | index));
}

ConsoleMode ViewConsoleMode()
{
    return viewer.viewMode == kViewMode80x50 ? ConsoleMode::Text80x50 : ConsoleMode::Text80x25;
}

void SwitchMode()
{
    viewer.viewMode = viewer.viewMode == kViewMode80x25 ? kViewMode80x50 : kViewMode80x25;
    SetScrollPosition(0);
    ClearVideoMemory();
    TallForgetRing();
}

// Returns true when F2 (or '<', whose code it shares) asks for the other mode.
// The character taken before the wait (a key typed while the picture loaded)
// counts first, so that key is not lost.
bool WaitStatic()
{
    for (uint8_t c = run.lastKey;; c = ConsoleReadKey()) {
        if (c == pc::KeyWordScan(pc::kKeyWordF2)) {
            return true;
        }
        if (c == pc::kCharEsc || c == pc::kCharEnter) {
            return false;
        }
    }
}

// Returns true when F2 asks for the other mode, false on leaving.
bool RunScrollLoop()
{
    while (!run.leave) {
        // The display shows the position computed in the frame before.
        SetScrollPosition(static_cast<uint16_t>(viewer.scrollPosition));
        run.extendedKey = 0;
        if (ConsoleKeyPressed()) {
            run.lastKey = ConsoleReadKey();
            if (run.lastKey == 0) {
                run.extendedKey = ConsoleReadKey();
            }
        }
        if (run.lastKey == pc::kCharEsc || run.lastKey == pc::kCharEnter) {
            run.leave = true;
        }
        if (run.lastKey == pc::kCharSpace) {
            run.speed = 0;
        }
        if (run.extendedKey == pc::KeyWordScan(pc::kKeyWordF2)) {
            return true;
        }
        run.speed = ScrollSpeedAfterKey(run.speed, run.extendedKey);
        ScrollMotion motion{viewer.scrollPosition, run.speed, run.frameCounter};
        motion                = ScrollStep(motion, PictureHeight(), viewer.bouncy != 0);
        viewer.scrollPosition = motion.position;
        run.speed             = motion.speed;
        run.frameCounter      = motion.frameCounter;
    }
    return false;
}

void Leave()
{
    if (ConsoleKeyPressed()) {
        ConsoleReadKey();
    }
    SetScrollPosition(0);
    ClearVideoMemory();
    if (viewer.viewMode != kViewMode80x25) {
        ConsoleSetMode(ConsoleMode::Text80x25);
        HideCursor();
    }
}

}  // namespace

int8_t ScrollSpeedAfterKey(int8_t speed, uint8_t extendedKey)
{
    switch (extendedKey) {
    case pc::KeyWordScan(pc::kKeyWordUp):
        return speed > -kMaxKeySpeed ? static_cast<int8_t>(speed - 1) : speed;
    case pc::KeyWordScan(pc::kKeyWordDown):
        return speed < kMaxKeySpeed ? static_cast<int8_t>(speed + 1) : speed;
    case pc::KeyWordScan(pc::kKeyWordPgUp): return static_cast<int8_t>(-kPageSpeed);
    case pc::KeyWordScan(pc::kKeyWordPgDn): return kPageSpeed;
    default: return speed;
    }
}

int32_t ScrollLimit(uint16_t highestRow)
{
    return (int32_t{highestRow} - kScreenRows) * kScanLinesPerRow;
}

uint16_t ScrollHeight(uint16_t highestRow, uint16_t rowsHeld)
{
    return std::min(highestRow, rowsHeld);
}

int8_t BounceSpeed(int8_t speed, bool bouncy)
{
    return bouncy ? static_cast<int8_t>(-(speed / 2)) : 0;
}

ScrollMotion ScrollStep(ScrollMotion motion, uint16_t highestRow, bool bouncy)
{
    motion.position += motion.speed;
    ++motion.frameCounter;
    if (motion.frameCounter == kFrictionFrames) {
        motion.frameCounter = 0;
        if (motion.speed > 0) {
            --motion.speed;
        } else if (motion.speed < 0) {
            ++motion.speed;
        }
    }
    int32_t limit = ScrollLimit(highestRow);
    if (motion.position > limit) {
        motion.position = limit;
        motion.speed    = BounceSpeed(motion.speed, bouncy);
    }
    if (motion.position < 0) {
        motion.position = 0;
        motion.speed    = BounceSpeed(motion.speed, bouncy);
    }
    return motion;
}

void SetScrollPosition(uint16_t p)
{
    int16_t mode = viewer.viewMode;
    if (mode != kViewMode80x25 && mode != kViewMode80x50) {
        return;
    }
    // A 16-bit cell offset; positions stay below 13120, so it never wraps.
    auto start = static_cast<uint16_t>(p / kScanLinesPerRow * kAnsiColumns);
    // A tall picture shows through the ring in text memory: the rows of this
    // frame are there already (copied ahead the frame before, or now after a
    // jump), and the start address is the top row's place in the ring.
    int32_t top     = p / kScanLinesPerRow + 1;
    int32_t visible = mode == kViewMode80x50 ? 50 : kScreenRows + 1;
    if (run.tall) {
        TallShowRows(top, top + visible - 1);
        start = TallRingCell(static_cast<uint32_t>(top));
    }
    WriteCrtc(pc::kCrtcStartHigh, static_cast<uint8_t>(start >> 8));
    WriteCrtc(pc::kCrtcStartLow, static_cast<uint8_t>(start));
    WaitRetraceBit(true);
    if (mode == kViewMode80x25) {
        // During the retrace, so start address and row scan change in the
        // same frame. In 80x50 the picture moves by whole rows.
        WriteCrtc(pc::kCrtcPresetRowScan, static_cast<uint8_t>(p % kScanLinesPerRow));
    }
    if (run.tall) {
        // The rows the next frames may reach, while this retrace lasts.
        TallShowRows(top - kRowsAhead, top + visible - 1 + kRowsAhead);
    }
    WaitRetraceBit(false);
}

void AutoScrollDown()
{
    if (PictureHeight() <= kScreenRows || ConsoleKeyPressed()) {
        return;
    }
    int32_t n = (int32_t{PictureHeight()} - kScreenRows) * 2;
    for (int32_t i = 1; i <= n; ++i) {
        if (ConsoleKeyPressed()) {
            viewer.scrollPosition = i * kAutoStep;
            return;
        }
        SetScrollPosition(static_cast<uint16_t>(i * kAutoStep));
    }
}

void AutoScrollUp()
{
    if (PictureHeight() <= kScreenRows || ConsoleKeyPressed()) {
        return;
    }
    int32_t n = (int32_t{PictureHeight()} - kScreenRows) * 2;
    for (int32_t i = n; i >= 0; --i) {
        if (ConsoleKeyPressed()) {
            viewer.scrollPosition = i * kAutoStep;
            return;
        }
        SetScrollPosition(static_cast<uint16_t>(i * kAutoStep));
    }
}

void ViewFile()
{
    run.frameCounter = 0;
    run.sauce        = SauceDisplay{};
    run.tall         = false;
    ViewMode chosen  = viewer.viewMode;
    // A run the host stops half-way (a test's script ending) must not leave
    // SetScrollPosition showing a buffer that is gone.
    struct TallOff {
        ~TallOff()
        {
            run.tall = false;
        }
    } tallOff;
    if (SauceAware()) {
        run.sauce = SauceDisplayOfFile(viewer.selectedName.View());
        if (run.sauce.fontMode != 0) {
            viewer.viewMode = run.sauce.fontMode;  // for this picture; F2 still switches
        }
        run.tall = TallOpen();  // without the memory, the picture stays in text memory
    }
    for (;;) {  // the restart point after a mode switch
        if (run.tall) {
            TallClear();
            AnsiUseBuffer(TallSegment(), kTallRows);
        }
        LoadPictureFile(viewer.selectedName.View(), ViewConsoleMode(),
                        run.tall ? kTallRows : kViewerRowLimit);
        SauceApplyDisplay(run.sauce);
        if (run.tall) {
            AnsiUseTextMemory();
            TallForgetRing();
            TallShowRows(1, kRingRows);
        }

        run.speed             = 0;
        viewer.scrollPosition = 0;
        run.leave             = false;
        if (viewer.autoScroll == 1) {
            AutoScrollDown();
            AutoScrollUp();
        }
        // A key that stopped the automatic scroll is taken here; of an
        // extended key only its leading 0.
        run.lastKey = ConsoleKeyPressed() ? ConsoleReadKey() : 0;

        bool otherMode = PictureHeight() <= kScreenRows ? WaitStatic() : RunScrollLoop();
        if (!otherMode) {
            break;
        }
        SwitchMode();
    }
    Leave();
    SauceUndoDisplay(run.sauce);
    if (run.tall) {
        TallClose();
        run.tall = false;
    }
    if (run.sauce.fontMode != 0) {
        viewer.viewMode = chosen;
    }
}
