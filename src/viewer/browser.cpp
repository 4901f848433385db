#include "viewer/browser.h"

#include "appform/application.h"
#include "dos/dos_files.h"
#include "dos/line_input.h"
#include "dos/runtime.h"
#include "screens/uncrunch.h"
#include "sysprobe/shell_escape.h"
#include "textui/console.h"
#include "textui/palette_fade.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"
#include "viewer/config.h"
#include "viewer/file_list.h"
#include "viewer/viewer_state.h"

namespace {

// Keyboard BIOS codes as ReadKeyCode gives them.
constexpr uint16_t kKeyEsc   = 27;
constexpr uint16_t kKeyEnter = 13;
constexpr uint16_t kKeyUp    = 0x4800;
constexpr uint16_t kKeyPgUp  = 0x4900;
constexpr uint16_t kKeyDown  = 0x5000;
constexpr uint16_t kKeyPgDn  = 0x5100;
constexpr uint16_t kKeyHome  = 0x4700;
constexpr uint16_t kKeyEnd   = 0x4F00;
constexpr uint16_t kKeyLeft  = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyF1    = 0x3B00;
constexpr uint16_t kKeyF2    = 0x3C00;
constexpr uint16_t kKeyF3    = 0x3D00;
constexpr uint16_t kKeyF4    = 0x3E00;
constexpr uint16_t kKeyF5    = 0x3F00;
constexpr uint16_t kKeyF6    = 0x4000;
constexpr uint16_t kKeyF7    = 0x4100;
constexpr uint16_t kKeyDel   = 0x5300;
constexpr uint16_t kKeyAltA  = 0x1E00;
constexpr uint16_t kKeyAltB  = 0x3000;
constexpr uint16_t kKeyAltC  = 0x2E00;
constexpr uint16_t kKeyAltD  = 0x2000;
constexpr uint16_t kKeyAltF  = 0x2100;
constexpr uint16_t kKeyAltM  = 0x3200;

// The help's scrolls fill with PipeAttr; it starts from what a fresh run has
// there (the status line's last code), so the delete dialog's 1Bh or 7Bh
// never paints the help's background.
constexpr uint8_t kHelpFillAttr = 0x0F;

struct {
    bool leave = false;
} browse;

int LastIndex()
{
    return viewer.entryCount - 1;
}

void ClampWindow()
{
    if (viewer.listTop > LastIndex()) {
        viewer.listTop = static_cast<int16_t>(viewer.entryCount - 3);
    }
    if (viewer.listTop < 0) {
        viewer.listTop = 0;
    }
    viewer.listBottom = static_cast<int16_t>(viewer.listTop + 2);
    if (LastIndex() < viewer.listBottom) {
        viewer.listBottom = static_cast<int16_t>(LastIndex());
    }
    if (viewer.selection < viewer.listTop) {
        viewer.selection = viewer.listTop;
    }
    if (viewer.selection > viewer.listBottom) {
        viewer.selection = viewer.listBottom;
    }
}

int8_t StepOf(uint16_t key)
{
    switch (key) {
    case kKeyUp: return -1;
    case kKeyPgUp: return -7;
    case kKeyDown: return 1;
    case kKeyPgDn: return 7;
    default: return 0;
    }
}

void Move(int8_t step)
{
    int selection = viewer.selection + step;
    if (selection < 0) {
        selection = 0;
    }
    if (selection > LastIndex()) {
        selection = LastIndex();
    }
    viewer.selection = static_cast<int16_t>(selection);
    if (viewer.listTop > viewer.selection) {
        viewer.listTop = static_cast<int16_t>(viewer.listTop + step);
    }
    if (viewer.listBottom < viewer.selection) {
        viewer.listTop = static_cast<int16_t>(viewer.listTop + step);
    }
}

void ToggleAndSave(uint8_t& setting)
{
    setting = setting == 0 ? 1 : 0;
    DrawStatusBar();
    SaveConfig();
}

void EnterSelected()
{
    FileEntry e = viewer.entries[static_cast<size_t>(viewer.selection)];
    if (e.kind == KindDirectory || e.kind == KindDrive) {
        if (DosChangeDirectory(e.name.View()) != 0) {
            DosChangeDirectory(viewer.startDirectory.View());
        }
        DosLastResult();
        BuildFileList();
        viewer.listTop   = 0;
        viewer.selection = 0;
        return;
    }
    browse.leave        = true;
    viewer.selectedName = e.name;
}

void ActOn(uint16_t key)
{
    switch (key) {
    case kKeyHome:
        viewer.listTop   = 0;
        viewer.selection = 0;
        break;
    case kKeyEnd:
        viewer.listTop   = static_cast<int16_t>(viewer.entryCount - 3);
        viewer.selection = viewer.entryCount;
        break;
    case kKeyF1: ShowHelp(); break;
    case kKeyF2:
    case kKeyAltC:
        if (viewer.viewMode == kViewMode80x25) {
            viewer.viewMode = kViewMode80x50;
        } else if (viewer.viewMode == kViewMode80x50) {
            viewer.viewMode = kViewMode80x25;
        }
        DrawStatusBar();
        SaveConfig();
        break;
    case kKeyF3:
    case kKeyAltB: ToggleAndSave(viewer.bouncy); break;
    case kKeyF4:
    case kKeyAltA: ToggleAndSave(viewer.autoScroll); break;
    case kKeyF5:
    case kKeyAltD:
        DropToDos();
        browse.leave        = true;
        viewer.selectedName = "*";
        break;
    case kKeyF6:
    case kKeyAltF:
        FillOutApplication();
        ConsoleTextBackground(0);
        ConsoleClear();
        FadeIn(0, 1);
        browse.leave        = true;
        viewer.selectedName = "*";
        BuildFileList();
        break;
    case kKeyF7:
    case kKeyAltM:
        AskFileMask();
        BuildFileList();
        viewer.selectedName = "*";
        browse.leave        = true;
        break;
    case kKeyDel: {
        uint8_t kind = viewer.entries[static_cast<size_t>(viewer.selection)].kind;
        if (kind == KindPlainFile || kind == KindSauceFile) {
            ConfirmDelete();
        }
        break;
    }
    case kKeyEnter: EnterSelected(); break;
    default: break;
    }
}

void ScrollHelpRows(bool down, uint16_t bottom, int times)
{
    for (int i = 0; i < times; i++) {
        if (down) {
            ScrollWindowDown(1, 1, bottom, 80);
        } else {
            ScrollWindowUp(1, 1, bottom, 80);
        }
        WaitMs(10);
    }
}

}  // namespace

void Browse()
{
    browse.leave = false;
    if (viewer.firstShow == 0) {
        UncrunchScreen(BrowserScreen, kScreenTopLeft);
        DrawStatusBar();
    }
    while (true) {
        ClampWindow();
        ConsoleTextBackground(0);
        if (viewer.firstShow != 0) {
            UncrunchScreen(BrowserScreen, kScreenTopLeft);
            DrawStatusBar();
            DrawListLines();
            FadeIn(0, 50);
            viewer.firstShow = 0;
        } else {
            DrawListLines();
        }
        uint16_t key = ReadKeyCode();
        if (key == kKeyEsc) {
            browse.leave         = true;
            viewer.quitRequested = 1;
            viewer.selectedName  = "*";
        }
        Move(StepOf(key));
        ActOn(key);
        if (browse.leave) {
            return;
        }
    }
}

void DrawStatusBar()
{
    ConsoleGotoXY(1, 25);
    PipeWrite("|00|03f1|07: ");
    PipeWrite("|0Fhelp  ");
    PipeWrite("|03f2|07: |0Fview mode |03(|07");
    if (viewer.viewMode == kViewMode80x25) {
        PipeWrite("80x25|03) ");
    } else if (viewer.viewMode == kViewMode80x50) {
        PipeWrite("80x50|03) ");
    }
    PipeWrite(" |03f3|07: |0Fbouncy|07");
    PipeWrite(viewer.bouncy != 0 ? "ON " : "OFF");
    PipeWrite("  |03f4|07: |0Fautoscroll|07");
    PipeWrite(viewer.autoScroll != 0 ? "ON " : "OFF");
    PipeWrite("  |03esc|07: |0Fexit");
}

void ShowHelp()
{
    PipeAttr = kHelpFillAttr;
    ScrollHelpRows(true, 75, 50);
    WaitMs(35);
    UncrunchScreen(HelpScreen, kScreenBelowPage);
    ScrollHelpRows(false, 75, 24);
    // The whole key: an extended key's scan code left behind would end the
    // next help as soon as it is in.
    if (ConsoleReadKey() == 0) {
        ConsoleReadKey();
    }
    WaitMs(100);
    ScrollHelpRows(true, 25, 25);
    ClearVideoMemory();
    WaitMs(100);
    UncrunchScreen(BrowserScreen, kScreenBelowPage);
    ScrollHelpRows(false, 75, 24);
    DrawStatusBar();
}

void AskFileMask()
{
    ConsoleTextBackground(0);
    UncrunchScreen(FileMaskBox, kScreenBoxOffset);
    PipeWrite("|70");
    ConsoleGotoXY(44, 9);
    ShowCursor();
    ShortString<255> typed = LineInput(3, 0x11);
    ShortString<14> mask   = typed;
    if (mask.Empty() || mask == " ") {
        mask = "*";
    }
    viewer.fileMask = "*.";
    viewer.fileMask.Append(mask.View());
    HideCursor();
}

void ConfirmDelete()
{
    const FileEntry& e = viewer.entries[static_cast<size_t>(viewer.selection)];
    UncrunchScreen(DeleteConfirmBox, kScreenBoxOffset);
    ConsoleGotoXY(35, 9);
    PipeWrite("|7B");
    PipeWrite(e.name);
    PipeWrite("?");
    bool yes     = false;
    uint16_t key = 0;
    do {
        ConsoleGotoXY(36, 11);
        PipeWrite(yes ? "|1BYES|7B  no" : "|7Byes  |1BNO");
        key = ReadKeyCode();
        if (key == kKeyLeft || key == kKeyRight) {
            yes = !yes;
        }
    } while (key != kKeyEnter);
    if (yes) {
        DosDelete(e.name);
        BuildFileList();
    }
    UncrunchScreen(BrowserScreen, kScreenTopLeft);
}
