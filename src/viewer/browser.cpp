/*
 * Lets the user pick an entry from a three-row window over the file list, and runs the dialogs and
 * setting keys around it. Browse repeats one round: clamp the window, draw the list, read a key,
 * then pass that key to Move and to ActOn. Handlers end the loop through browse.leave and answer
 * the caller through viewer, where selectedName gets the picked file's name or "*". Keys may push
 * listTop and selection out of range, so ClampWindow has to run before the list is drawn or the
 * next key is handled.
 */
#include "viewer/browser.h"

#include "appform/application.h"
#include "dos/dos_files.h"
#include "dos/line_input.h"
#include "dos/runtime.h"
#include "pc/key_codes.h"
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

// The help's scrolls fill with PipeAttr; it starts from what a fresh run has
// there (the status line's last code), so the delete dialog's 1Bh or 7Bh
// never paints the help's background.
constexpr uint8_t kHelpFillAttr = 0x0F;

// Outlives a call, so Browse clears it on entry; a flag left set would end the next call after a
// single key.
struct {
    bool leave = false;
} browse;

int LastIndex()
{
    return viewer.entryCount - 1;
}

// Settles the top first, derives the bottom from it, then holds the selection between the two.
// With 10 entries, End asks for top 7 and selection 10, which become bottom 9 and selection 9.
// With 2 entries its top of -1 becomes 0, and bottom and selection become 1.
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

// Extended keys carry their scan code in the high byte, so Up arrives as 4800h and cannot be
// confused with the letter H, 0048h.
int8_t StepOf(uint16_t key)
{
    switch (key) {
    case pc::kKeyWordUp: return -1;
    case pc::kKeyWordPgUp: return -7;
    case pc::kKeyWordDown: return 1;
    case pc::kKeyWordPgDn: return 7;
    default: return 0;
    }
}

// Compares with the listBottom of the last ClampWindow and shifts the top by the whole step. With
// 20 entries, top 0 and selection 1, PgDn gives selection 8 and top 7; the next clamp sets the
// bottom to 9.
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

// The setting must be a field of viewer, since the status line and the config file are both
// written from there.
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
            // A directory or drive that cannot be entered sends the user back to the start
            // directory, and the list is rebuilt there.
            DosChangeDirectory(viewer.startDirectory.View());
        }
        // Takes the pending DOS result, so a failed change is not mistaken for an error of a later
        // operation.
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
    case pc::kKeyWordHome:
        viewer.listTop   = 0;
        viewer.selection = 0;
        break;
    case pc::kKeyWordEnd:
        viewer.listTop   = static_cast<int16_t>(viewer.entryCount - 3);
        viewer.selection = viewer.entryCount;
        break;
    case pc::kKeyWordF1: ShowHelp(); break;
    case pc::kKeyWordF2:
    case pc::KeyWordAltLetter('C'):
        // ReadConfig accepts any number as the mode; one that is neither of these stays unchanged
        // here and is saved back as it is.
        if (viewer.viewMode == kViewMode80x25) {
            viewer.viewMode = kViewMode80x50;
        } else if (viewer.viewMode == kViewMode80x50) {
            viewer.viewMode = kViewMode80x25;
        }
        DrawStatusBar();
        SaveConfig();
        break;
    case pc::kKeyWordF3:
    case pc::KeyWordAltLetter('B'): ToggleAndSave(viewer.bouncy); break;
    case pc::kKeyWordF4:
    case pc::KeyWordAltLetter('A'): ToggleAndSave(viewer.autoScroll); break;
    case pc::kKeyWordF5:
    case pc::KeyWordAltLetter('D'):
        DropToDos();
        browse.leave        = true;
        viewer.selectedName = "*";
        break;
    case pc::kKeyWordF6:
    case pc::KeyWordAltLetter('F'):
        FillOutApplication();
        ConsoleTextBackground(0);
        ConsoleClear();
        FadeIn(0, 1);
        browse.leave        = true;
        viewer.selectedName = "*";
        BuildFileList();
        break;
    case pc::kKeyWordF7:
    case pc::KeyWordAltLetter('M'):
        AskFileMask();
        BuildFileList();
        viewer.selectedName = "*";
        browse.leave        = true;
        break;
    case pc::kKeyWordDel: {
        // Directories and drives are left out, so Del does nothing on them.
        uint8_t kind = viewer.entries[static_cast<size_t>(viewer.selection)].kind;
        if (kind == KindPlainFile || kind == KindSauceFile) {
            ConfirmDelete();
        }
        break;
    }
    case pc::kCharEnter: EnterSelected(); break;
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
            // The fade comes after the screen, status line and list are all drawn; later rounds
            // redraw only the list.
            FadeIn(0, 50);
            viewer.firstShow = 0;
        } else {
            DrawListLines();
        }
        uint16_t key = ReadKeyCode();
        if (key == pc::kCharEsc) {
            // The key still goes through Move and ActOn below, where Esc matches nothing, before
            // the loop ends.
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
    // The blank keeps both words three wide; without it the text to the right would shift and
    // leave a stray last letter.
    PipeWrite(viewer.bouncy != 0 ? "ON " : "OFF");
    PipeWrite("  |03f4|07: |0Fautoscroll|07");
    PipeWrite(viewer.autoScroll != 0 ? "ON " : "OFF");
    PipeWrite("  |03esc|07: |0Fexit");
}

void ShowHelp()
{
    PipeAttr = kHelpFillAttr;
    // The region reaches to row 75, past the 25 visible rows, so text can be unpacked out of sight
    // and then slid in. The 50 steps of 10 ms take about half a second.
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
    // Drawn last because it goes to fixed row 25, whose contents the scroll would have carried
    // away.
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
    // Nothing or a single blank means all files: the mask becomes "*.*", while typing ANS gives
    // "*.ANS".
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
    // Starts on NO, so a bare Enter deletes nothing. Left and Right both flip the choice, and only
    // Enter closes the dialog.
    bool yes     = false;
    uint16_t key = 0;
    do {
        ConsoleGotoXY(36, 11);
        PipeWrite(yes ? "|1BYES|7B  no" : "|7Byes  |1BNO");
        key = ReadKeyCode();
        if (key == pc::kKeyWordLeft || key == pc::kKeyWordRight) {
            yes = !yes;
        }
    } while (key != pc::kCharEnter);
    if (yes) {
        // Has to precede the rebuild, because e refers to an entry inside the list that
        // BuildFileList renews.
        DosDelete(e.name);
        BuildFileList();
    }
    UncrunchScreen(BrowserScreen, kScreenTopLeft);
}
