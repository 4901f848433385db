#include "viewer/config.h"

#include "dos/runtime.h"
#include "pc/dos_codes.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"
#include "viewer/viewer_state.h"

namespace {

constexpr const char* kConfigName = "\\quibview.cfg";
// Written first under a name of its own and renamed into place, so a failed
// write loses nothing; created new, so no file or link of the user's that
// has such a name is ever opened or replaced.
constexpr const char* kTempBase = "\\quibview";
// The settings are read from the file's start only: ours is ten short
// lines, and a file of gigabytes without line ends (anything a drive's root
// may hold) must not be read to its end at start-up.
constexpr uint32_t kConfigReadLimit = 4096;

// Lines 4 to 10: never read, there for a person editing the file.
constexpr const char* kExplanation[] = {
    "",
    "",
    "line 1: screen mode.. ",
    "      : 1 = 80x25",
    "      : 2 = 80x50",
    "line 2: autoscroll ON or OFF",
    "line 3: bouncy ON or OFF",
};

bool WriteConfigFile(ViewMode mode, bool autoScroll, bool bouncy)
{
    DosLastResult();  // a stale code must not fail this write
    TextFile f;
    ShortString<79> temp;
    TextCreateTemporary(f, kTempBase, temp);
    if (!f.open) {
        DosLastResult();
        return false;
    }
    TextWriteNumber(f, mode);
    TextWriteLn(f);
    TextWrite(f, autoScroll ? "ON" : "OFF");
    TextWriteLn(f);
    TextWrite(f, bouncy ? "ON" : "OFF");
    TextWriteLn(f);
    for (const char* line : kExplanation) {
        TextWrite(f, line);
        TextWriteLn(f);
    }
    bool written = DosLastResult() == 0;
    TextClose(f);
    written = DosLastResult() == 0 && written;
    if (!written) {
        DosDeleteFile(temp.View());
        DosLastResult();
        return false;
    }
    uint16_t deleted = DosDeleteFile(kConfigName);
    DosLastResult();  // a missing old file is no failure
    if (deleted != 0 && deleted != pc::kDosErrFileNotFound) {
        // The old file cannot be replaced (read-only): it stays as it is,
        // and no temporary file is left behind at the root.
        DosDeleteFile(temp.View());
        DosLastResult();
        return false;
    }
    bool renamed = DosRenameFile(temp.View(), kConfigName) == 0;
    if (!renamed) {
        DosDeleteFile(temp.View());
    }
    DosLastResult();
    return renamed;
}

}  // namespace

bool CreateDefaultConfig()
{
    ConsoleClear();
    PipeWrite("|07config file not found!|0F ");
    ConsoleDelay(1000);
    PipeWrite("... creating one!");
    ConsoleDelay(1000);
    return WriteConfigFile(kViewMode80x25, true, true);
}

void ReadConfig()
{
    DosLastResult();
    TextFile f;
    TextReset(f, kConfigName);
    f.readLimit     = kConfigReadLimit;
    viewer.viewMode = static_cast<ViewMode>(TextReadNumber(f) & 0xFFFF);
    while (!TextEoln(f)) {
        TextReadByte(f);
    }
    TextSkipLineEnd(f);
    viewer.autoScroll = TextReadLine(f) == "ON" ? 1 : 0;
    TextSkipLineEnd(f);
    viewer.bouncy = TextReadLine(f) == "ON" ? 1 : 0;
    TextClose(f);
    DosLastResult();
}

void SaveConfig()
{
    WriteConfigFile(viewer.viewMode, viewer.autoScroll != 0, viewer.bouncy != 0);
}
