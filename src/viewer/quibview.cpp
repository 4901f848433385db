/*
 * Starts the viewer, alternates between the browser and the picture display until
 * `viewer.quitRequested` is set, then restores the directory and shows the exit screen. The parts
 * exchange their data through the global `viewer`. Start-up order matters: InitViewer sets the
 * mask, start directory and last drive that BuildFileList reads, and SelectStartEntry searches the
 * finished list.
 */
#include "viewer/quibview.h"

#include "ansi/ansi_screen.h"
#include "dos/dos_files.h"
#include "dos/exec.h"
#include "dos/runtime.h"
#include "screens/uncrunch.h"
#include "sysprobe/system_report.h"
#include "textui/console.h"
#include "textui/palette_fade.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"
#include "viewer/art_viewer.h"
#include "viewer/browser.h"
#include "viewer/config.h"
#include "viewer/file_list.h"
#include "viewer/viewer_state.h"

namespace {

// The file named on the command line (`QUIBVIEW ART.ANS`), upper case as
// the directory search gives names.
ShortString<127> startName;

}  // namespace

bool DriveExists(char letter)
{
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    int drive = letter - 'A' + 1;
    if (drive < 1 || drive > 26) {
        return false;
    }
    return DosDiskSize(static_cast<uint8_t>(drive)) > 0;
}

void InitViewer()
{
    viewer.startDirectory = DosCurrentDirectory();
    viewer.fileMask       = "*.*";
    HideCursor();
    viewer.lastDrive = 'C';
    // A and B are taken as present without asking; probing starts at C and ends at the first gap.
    // With C and D present it stops at E and steps back to D; without C the last drive is B.
    // DriveExists refuses the character after Z, which bounds the loop.
    while (DriveExists(viewer.lastDrive)) {
        viewer.lastDrive++;
    }
    viewer.lastDrive--;
    viewer.listTop   = 0;
    viewer.selection = 0;

    ShortString<127> typed = DosParamStr(1);
    startName              = "";
    for (char c : typed.View()) {
        startName.Append(static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    if (!DosFileExists("\\quibview.cfg")) {
        if (!CreateDefaultConfig()) {
            // Nothing could be written: run with the defaults the notice
            // promised rather than with a viewer that never scrolls.
            viewer.viewMode   = kViewMode80x25;
            viewer.autoScroll = 1;
            viewer.bouncy     = 1;
            return;
        }
    }
    ReadConfig();
}

void SelectStartEntry()
{
    for (int i = 0; i < viewer.entryCount; i++) {
        if (viewer.entries[static_cast<size_t>(i)].name == startName.View()) {
            viewer.listTop   = static_cast<int16_t>(i);
            viewer.selection = static_cast<int16_t>(i);
            return;
        }
    }
}

void RestoreStartDirectory()
{
    // DOS keeps the current directory after a program ends, so browsing would otherwise leave the
    // user somewhere else.
    DosChangeDirectory(viewer.startDirectory.View());
    DosLastResult();
}

void ShowExitScreen()
{
    ConsoleTextBackground(0);
    FadeOut(0, 50);
    ConsoleClear();
    // Drawn between the fades, while the screen is dark, so the picture appears complete.
    UncrunchScreen(ExitScreen, kScreenTopLeft);
    FadeIn(0, 50);
    ConsoleGotoXY(1, 8);
}

void QuibviewMain()
{
    PipeInit();
    ConsoleInit();
    AnsiInit();
    DosRuntimeInit();
    DosFilesInit();
    DosMemoryInit();
    ViewerStateInit();

    viewer.firstShow = 1;
    InitViewer();
    ShowSystemReport();
    BuildFileList();
    SelectStartEntry();
    // Taken before the loop's first fade can alter the colours.
    SavePalette();

    do {
        HideCursor();
        if (viewer.firstShow != 0) {
            FadeOut(0, 1);
        }
        FlushKeyboardBuffer();
        Browse();
        // A selected name of "*" means there is no picture to show, and the loop goes straight to
        // its quit test.
        if (!(viewer.selectedName == "*")) {
            ClearVideoMemory();
            ViewFile();
        }
    } while (viewer.quitRequested == 0);

    RestoreStartDirectory();
    ShowExitScreen();
    ShowCursor();
}
