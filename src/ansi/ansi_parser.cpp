#include "ansi/ansi_parser.h"

#include "ansi/ansi_attribute.h"
#include "ansi/ansi_screen.h"
#include "pc/key_codes.h"
#include "textui/console.h"

#include <array>

AnsiState AnsiParseState = AnsiState::Text;  // NOLINT(readability-identifier-naming)
ShortString<255> AnsiParams;                 // NOLINT(readability-identifier-naming)
uint8_t AnsiSavedCol = 0;                    // NOLINT(readability-identifier-naming)
int32_t AnsiSavedRow = 0;                    // NOLINT(readability-identifier-naming)

namespace {

constexpr int16_t kParamMax = 32767;
// The cursor commands' bounds are fixed: they follow neither the screen
// mode nor the current row.
constexpr int32_t kLastRow = 25;
constexpr int32_t kLastCol = 80;

bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// A count of 0 means 1, as a missing one does.
int32_t ReadCount()
{
    int32_t n = AnsiNextParam(AnsiParams);
    return n == 0 ? 1 : n;
}

// The parameters are ignored: ESC[2J clears like ESC[J, ESC[1K blanks like ESC[K.
void EraseDisplay()
{
    AnsiEraseDisplay();
    AnsiEndSequence();
}

void EraseLine()
{
    AnsiEraseLine();
    AnsiEndSequence();
}

// Every final the interpreter knows, with its command; any other ends the
// sequence with no effect.
struct Command {
    uint8_t final;
    void (*run)();
};
constexpr std::array<Command, 11> kCommands = {
    {
     {'H', AnsiCursorPosition},
     {'f', AnsiCursorPosition},
     {'A', AnsiCursorUp},
     {'B', AnsiCursorDown},
     {'C', AnsiCursorForward},
     {'D', AnsiCursorBack},
     {'J', EraseDisplay},
     {'K', EraseLine},
     {'m', AnsiSetAttributes},
     {'s', AnsiSavePosition},
     {'u', AnsiRestorePosition},
     }
};
static_assert(kCommands.size() == 11);

const Command* FindCommand(uint8_t final)
{
    for (const Command& command : kCommands) {
        if (command.final == final) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace

void AnsiParserInit()
{
    AnsiParseState = AnsiState::Text;
    AnsiParams     = ShortString<255>{};
    AnsiSavedCol   = 0;
    AnsiSavedRow   = 0;
}

void AnsiWrite(const ShortString<255>& s)
{
    for (int i = 1; i <= s.length; ++i) {
        AnsiWriteChar(s.At(i));
    }
}

void AnsiWriteChar(uint8_t ch)
{
    switch (AnsiParseState) {
    case AnsiState::Text:
        if (ch == pc::kCharEsc) {
            AnsiParseState = AnsiState::GotEscape;
        } else if (ch == pc::kCharTab) {
            AnsiTab();
        } else {
            AnsiPutChar(ch);
        }
        break;
    case AnsiState::GotEscape:
        // Anything but "[" is swallowed with the ESC.
        if (ch == '[') {
            AnsiParams     = ShortString<255>{};
            AnsiParseState = AnsiState::InSequence;
        } else {
            AnsiParseState = AnsiState::Text;
        }
        break;
    case AnsiState::InSequence:
        if (IsDigit(ch) || ch == ';') {
            AnsiParams.Append(ch);  // beyond 255 characters they are dropped
        } else if (ch == '?') {
            // Private-mode marker (ESC[?7h): ignored, the sequence goes on.
        } else if (const Command* command = FindCommand(ch)) {
            command->run();
        } else {
            // An unknown final, ESC or a control character abandons the
            // sequence; the character itself is dropped.
            AnsiEndSequence();
        }
        break;
    }
}

int16_t AnsiNextParam(ShortString<255>& params)
{
    int32_t value = 0;
    int i         = 1;
    for (; i <= params.length && params.At(i) != ';'; ++i) {
        uint8_t c = params.At(i);
        if (IsDigit(c)) {
            value = value * 10 + (c - '0');
            if (value > kParamMax) {
                value = kParamMax;
            }
        }
    }
    // Drop the digits and the ";" after them (a trailing ";" adds nothing).
    int consumed = i <= params.length ? i : params.length;
    ShortString<255> rest;
    for (int j = consumed + 1; j <= params.length; ++j) {
        rest.Append(params.At(j));
    }
    params = rest;
    return static_cast<int16_t>(value);
}

void AnsiEndSequence()
{
    AnsiParseState = AnsiState::Text;
    AnsiParams     = ShortString<255>{};
}

void AnsiCursorPosition()
{
    int32_t row = AnsiNextParam(AnsiParams);
    int32_t col = AnsiNextParam(AnsiParams);
    AnsiGotoXY(static_cast<uint8_t>(Clamp(col, 1, kLastCol)), Clamp(row, 1, kLastRow));
    AnsiEndSequence();
}

void AnsiCursorUp()
{
    int32_t row = int32_t{AnsiRow} - ReadCount();
    AnsiGotoXY(static_cast<uint8_t>(AnsiCol), row < 1 ? 1 : row);
    AnsiEndSequence();
}

void AnsiCursorDown()
{
    // A cursor that text flow took below row 25 comes back up to 25.
    int32_t row = int32_t{AnsiRow} + ReadCount();
    AnsiGotoXY(static_cast<uint8_t>(AnsiCol), row > kLastRow ? kLastRow : row);
    AnsiEndSequence();
}

void AnsiCursorForward()
{
    int32_t col = int32_t{AnsiCol} + ReadCount();
    AnsiGotoXY(static_cast<uint8_t>(col > kLastCol ? kLastCol : col), AnsiRow);
    AnsiEndSequence();
}

void AnsiCursorBack()
{
    int32_t col = int32_t{AnsiCol} - ReadCount();
    AnsiGotoXY(static_cast<uint8_t>(col < 1 ? 1 : col), AnsiRow);
    AnsiEndSequence();
}

void AnsiSetAttributes()
{
    if (AnsiParams.Empty()) {
        AnsiParams = "0";
    }
    uint8_t attr = ConsoleAttr();
    while (!AnsiParams.Empty()) {
        attr = AnsiApplyAttribute(attr, AnsiNextParam(AnsiParams));
    }
    ConsoleSetAttr(attr);
    AnsiEndSequence();
}

void AnsiSavePosition()
{
    AnsiSavedCol = static_cast<uint8_t>(AnsiCol);
    AnsiSavedRow = AnsiRow;
    AnsiEndSequence();
}

void AnsiRestorePosition()
{
    // Before any save this is column 0, row 0: off the screen, so the text
    // that follows stores nothing until text flow or a cursor command brings
    // the cursor back onto column 1 and row 1 or beyond (the viewer's next
    // line end does both).
    AnsiGotoXY(AnsiSavedCol, AnsiSavedRow);
    AnsiEndSequence();
}
