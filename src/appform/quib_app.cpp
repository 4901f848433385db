/*
 * Runs the questionnaire as a program of its own, between a save and a restore of the text screen.
 * The cursor row is read before anything is drawn, as the banner returns to it.
 */
#include "appform/quib_app.h"

#include "appform/application.h"
#include "dos/dos_files.h"
#include "dos/runtime.h"
#include "textui/palette_fade.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"

namespace {

constexpr const char* kBanner =
    "|0Aquib|02-|0Aapp |08v1.0 |07- |0Fthanks for applying to |0Aquib ansi productions|07!";

}  // namespace

void QuibAppMain()
{
    PipeInit();
    DosRuntimeInit();
    DosMemoryInit();
    uint8_t row = CursorRow();
    HideCursor();
    SaveScreen();
    RunApplicationForm(AppVariant::StandAlone);
    FadeOut(2, 50);
    ClearTextScreen();
    RestoreScreen();
    FadeIn(2, 50);
    SetCursorXY(1, row);
    PipeWriteLn(kBanner);
    ShowCursor();
}
