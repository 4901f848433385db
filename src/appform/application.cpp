#include "appform/application.h"

#include "appform/pausing_prompt.h"
#include "dos/dos_files.h"
#include "dos/line_input.h"
#include "dos/runtime.h"
#include "screens/uncrunch.h"
#include "textui/palette_fade.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"

#include <array>

namespace {

struct Field {
    uint8_t column;
    uint8_t row;
    uint8_t maxLength;
    uint8_t inputMode;
    const char* label;
};

// Where each answer is typed (the first "." of its field on the form) and
// how it is labelled in the answer file.
constexpr std::array<Field, 17> kFields = {
    {
     {46, 2, 34, 1, "handle       : "},
     {46, 4, 2, 0, "abbreviation : "},
     {46, 6, 2, 2, "age          : "},
     {46, 8, 34, 1, "affils       : "},
     {46, 10, 34, 1, "past affils  : "},
     {46, 12, 34, 1, "influence    : "},
     {46, 14, 34, 1, "kind of ansi : "},
     {46, 16, 34, 1, "contact at   : "},
     {46, 18, 34, 1, "inet address : "},
     {46, 20, 34, 1, "heard of quib: "},
     {46, 22, 34, 1, "likes quib   : "},
     {3, 16, 34, 1, "will release : "},
     {3, 18, 34, 1, "def. of riped: "},
     {3, 20, 34, 1, "startedDrawin: "},
     {3, 22, 34, 1, "pic O logOs  : "},
     {20, 23, 60, 1, "info         : "},
     {20, 24, 60, 1, "             : "},
     }
};
static_assert(kFields.size() == 17);

constexpr int kAbbreviation = 1;  // index into the answers
// The answers are echoed in PipeAttr. Each run starts from the value a fresh
// run has at the form, so a dialog's colours never reach it: the browser's
// status line leaves 0Fh, quib-app has PipeInit's 07h.
constexpr uint8_t kViewerAnswerAttr     = 0x0F;
constexpr uint8_t kStandAloneAnswerAttr = 0x07;
constexpr const char* kRule =
    "-------------------------------------------------------------------------------";
// Created new, so no file or link of the applicant's of such a name is
// ever opened or replaced.
constexpr const char* kTempBase = "QUIBAPP";
// DOS's own code for a full disk, which a short write counts as.
constexpr uint16_t kErrDiskFull = 101;

struct {
    std::array<ShortString<255>, 17> answers;
    ShortString<12> fileName;
} form;

const char* ReasonOf(uint16_t error)
{
    switch (error) {
    case 2:
    case 3:
    case 0x7B: return "bad file name";
    case 4: return "too many open files";
    case 5: return "access denied";
    case kErrDiskFull: return "disk full";
    default: return "disk error";
    }
}

// A name DOS would refuse, or one that would leave the current directory.
bool AbbreviationRefused(const ShortString<255>& abbreviation)
{
    for (uint8_t c : abbreviation.View()) {
        if (c == '?' || c == '*' || c == '\\' || c == '/' || c == ':') {
            return true;
        }
    }
    return false;
}

// Writes the answer file beside a temporary name first, so that an earlier
// file of the same name survives a failed write. 0 or the DOS error.
uint16_t WriteAnswerFile(const char* date)
{
    if (AbbreviationRefused(form.answers[kAbbreviation])) {
        return 3;
    }
    DosLastResult();
    TextFile f;
    ShortString<79> temp;
    TextCreateTemporary(f, kTempBase, temp);
    uint16_t error = DosLastResult();
    if (!f.open) {
        return error != 0 ? error : kDosErrAccessDenied;
    }
    auto line = [&](std::string_view a, std::string_view b) {
        if (error != 0) {
            return;  // no line after a failed one
        }
        TextWrite(f, a);
        TextWrite(f, b);
        TextWriteLn(f);
        error = DosLastResult();
    };
    line(kRule, "");
    line(date, "");
    line(kRule, "");
    for (size_t n = 0; n < kFields.size(); n++) {
        line(kFields[n].label, form.answers[n].View());
    }
    TextClose(f);
    uint16_t closeError = DosLastResult();
    if (error == 0) {
        error = closeError;
    }
    ShortString<255> tempName;
    tempName.Assign(temp.View());
    if (error != 0) {
        DosDelete(tempName);
        return error;
    }
    DosDelete(form.fileName);
    DosLastResult();
    // The rename's own error: a name DOS refuses is a bad name, not a denial.
    uint16_t renamed = DosRename(tempName, form.fileName);
    uint16_t result  = DosLastResult();
    if (renamed != 0 || result != 0) {
        DosDelete(tempName);
        DosLastResult();
        return renamed != 0 ? renamed : result;
    }
    return 0;
}

// Tells the applicant beside the closing text that the file is missing.
void ReportFailure(uint16_t error)
{
    SetCursorXY(59, 14);
    PipeWrite("|0Ccould not write");
    SetCursorXY(59, 15);
    PipeWrite("|0A");
    PipeWrite(form.fileName);
    SetCursorXY(59, 16);
    PipeWrite("|02");
    PipeWrite(ReasonOf(error));
    PipeWrite("|07");
}

}  // namespace

void RunApplicationForm(AppVariant variant)
{
    SavePalette();
    FadeOut(0, 50);
    ClearTextScreen();
    UncrunchScreen(AppTitleScreen, kScreenTopLeft);
    FadeIn(0, 50);
    WaitMs(1000);

    FadeOut(2, 50);
    ClearTextScreen();
    UncrunchScreen(AppFormScreen, kScreenTopLeft);
    FadeIn(2, 50);
    ShowCursor();
    PipeAttr = variant == AppVariant::Viewer ? kViewerAnswerAttr : kStandAloneAnswerAttr;

    for (size_t n = 0; n < kFields.size(); n++) {
        const Field& field = kFields[n];
        SetCursorXY(field.column, field.row);
        form.answers[n] = LineInput(field.maxLength, field.inputMode);
    }

    form.fileName = form.answers[kAbbreviation];
    form.fileName.Append("_quib.app");
    uint16_t error = WriteAnswerFile(variant == AppVariant::Viewer ? "08=19=1996" : "08=01=1996");

    HideCursor();
    FadeOut(2, 50);
    ClearTextScreen();
    UncrunchScreen(AppClosingScreen, kScreenTopLeft);
    if (error != 0) {
        ReportFailure(error);
    }
    FadeIn(2, 50);
    PausingPrompt(variant);
}

void FillOutApplication()
{
    HideCursor();
    RunApplicationForm(AppVariant::Viewer);
    ReadKeyByte();
    FadeOut(0, 100);
}
