/*
 * Keeps the mode, window, attribute and pending scan code in one shared state, and drives the
 * screen through BIOS calls and direct writes to colour text memory. The cursor is not kept there:
 * ConsoleWrite reads it from the BIOS, moves a local copy through Put and LineFeed, and sets it
 * back at the end. Callers pass 1-based coordinates, which are stored and used as 0-based ones.
 * ConsoleInit or ConsoleSetMode has to run first for the mode and window to match the real screen.
 */
#include "textui/console.h"

#include "pc/dos_codes.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "textui/primitives.h"

namespace {

constexpr uint8_t kColumns   = 80;
constexpr uint16_t kRowBytes = 160;

constexpr uint16_t kBellHz = 800;
constexpr uint16_t kBellMs = 100;

struct ConsoleState {
    ConsoleMode mode = ConsoleMode::Text80x25;
    // The window, 0-based and inclusive, as the BIOS counts.
    uint8_t left        = 0;
    uint8_t top         = 0;
    uint8_t right       = kColumns - 1;
    uint8_t bottom      = 24;
    uint8_t attr        = 0x07;
    uint8_t pendingScan = 0;  // second half of an extended key, for the next read
};
ConsoleState state;

struct Cursor {
    uint8_t column = 0;  // 0-based screen position
    uint8_t row    = 0;
};

Cursor BiosCursor()
{
    pc::Registers r;
    r.SetAh(0x03);
    r.SetBh(0);
    pc::Interrupt(pc::kIntVideo, r);
    // Cursor lists column before row, so DL comes before DH.
    return {r.dl(), r.dh()};
}

void BiosSetCursor(Cursor c)
{
    pc::Registers r;
    r.SetAh(0x02);
    r.SetBh(0);
    r.SetDh(c.row);
    r.SetDl(c.column);
    pc::Interrupt(pc::kIntVideo, r);
}

// BIOS 06h over the window in the console attribute; 0 lines blanks it all.
void ScrollWindow(uint8_t lines)
{
    pc::Registers r;
    r.SetAh(0x06);
    r.SetAl(lines);
    r.SetBh(state.attr);
    r.SetCh(state.top);
    r.SetCl(state.left);
    r.SetDh(state.bottom);
    r.SetDl(state.right);
    pc::Interrupt(pc::kIntVideo, r);
}

void FullScreenWindow()
{
    state.left   = 0;
    state.top    = 0;
    state.right  = kColumns - 1;
    state.bottom = static_cast<uint8_t>(ConsoleRows() - 1);
}

void LineFeed(Cursor& c)
{
    // On the bottom row the window scrolls and the cursor stays; a cursor already below the window
    // is pulled back to its bottom row.
    if (c.row >= state.bottom) {
        ScrollWindow(1);
        c.row = state.bottom;
    } else {
        ++c.row;
    }
}

void Bell()
{
    ConsoleSound(kBellHz);
    ConsoleDelay(kBellMs);
    ConsoleNoSound();
}

// Moves only the caller's copy of the cursor; the BIOS cursor is unchanged until ConsoleWrite
// stores the result.
void Put(Cursor& c, uint8_t byte)
{
    switch (byte) {
    case 7: Bell(); break;
    case 8:  // backspace moves back inside the row and erases nothing
        if (c.column > state.left) {
            --c.column;
        }
        break;
    case 10: LineFeed(c); break;
    case 13: c.column = state.left; break;
    default: {
        // Two bytes a cell, character then attribute: row 2, column 5 is at 2 * 160 + 5 * 2 = 330.
        uint16_t offset = static_cast<uint16_t>(c.row * kRowBytes + c.column * 2);
        pc::MemWriteByte(pc::kColourTextSegment, offset, byte);
        pc::MemWriteByte(pc::kColourTextSegment, static_cast<uint16_t>(offset + 1), state.attr);
        // Past the window's right edge the text goes on at the start of the next line.
        if (c.column >= state.right) {
            c.column = state.left;
            LineFeed(c);
        } else {
            ++c.column;
        }
        break;
    }
    }
}

}  // namespace

// Adopts the text mode already on the screen instead of setting one; a last row other than 49
// counts as 25 rows.
void ConsoleInit()
{
    state = ConsoleState{};
    pc::Registers font;
    font.ax = 0x1130;  // character set information: DL the last row
    pc::Interrupt(pc::kIntVideo, font);
    state.mode = font.dl() == 49 ? ConsoleMode::Text80x50 : ConsoleMode::Text80x25;
    FullScreenWindow();
}

void ConsoleSetMode(ConsoleMode mode)
{
    pc::Registers r;
    r.ax = 0x0003;  // 80 x 25 colour text
    pc::Interrupt(pc::kIntVideo, r);
    if (mode == ConsoleMode::Text80x50) {
        pc::Registers font;
        font.ax = 0x1112;  // load the 8x8 character set into block 0: 50 rows
        font.SetBl(0);
        pc::Interrupt(pc::kIntVideo, font);
    }
    // Has to come before FullScreenWindow, which takes the bottom row from the mode through
    // ConsoleRows.
    state.mode = mode;
    FullScreenWindow();
}

ConsoleMode ConsoleCurrentMode()
{
    return state.mode;
}

int ConsoleRows()
{
    return state.mode == ConsoleMode::Text80x50 ? 50 : 25;
}

void ConsoleWindow(int left, int top, int right, int bottom)
{
    // A rectangle that does not fit the screen changes neither window nor cursor. A valid one such
    // as (9, 18, 72, 22) is stored as columns 8 to 71 and rows 17 to 21.
    if (left < 1 || top < 1 || left > right || top > bottom || right > kColumns ||
        bottom > ConsoleRows()) {
        return;
    }
    state.left   = static_cast<uint8_t>(left - 1);
    state.top    = static_cast<uint8_t>(top - 1);
    state.right  = static_cast<uint8_t>(right - 1);
    state.bottom = static_cast<uint8_t>(bottom - 1);
    BiosSetCursor({state.left, state.top});
}

void ConsoleClear()
{
    ScrollWindow(0);
    BiosSetCursor({state.left, state.top});
}

void ConsoleGotoXY(int column, int row)
{
    int x = state.left + column - 1;
    int y = state.top + row - 1;
    // A place outside the window is ignored; the cursor stays where it was.
    if (column < 1 || row < 1 || x > state.right || y > state.bottom) {
        return;
    }
    BiosSetCursor({static_cast<uint8_t>(x), static_cast<uint8_t>(y)});
}

int ConsoleWhereX()
{
    return BiosCursor().column - state.left + 1;
}

int ConsoleWhereY()
{
    return BiosCursor().row - state.top + 1;
}

uint8_t ConsoleAttr()
{
    return state.attr;
}

void ConsoleSetAttr(uint8_t attr)
{
    state.attr = attr;
}

void ConsoleTextColor(uint8_t c)
{
    // The colour is not masked, so its bit 7 sets blink again: 8Eh over attribute 17h gives 9Eh.
    state.attr = static_cast<uint8_t>((state.attr & 0x70) | c);  // blink goes
}

void ConsoleTextBackground(uint8_t c)
{
    // Keeps blink and foreground and takes three bits of the colour: 4 over 07h gives 47h, and so
    // does 12.
    state.attr = static_cast<uint8_t>((state.attr & 0x8F) | ((c & 7) * 16));
}

void ConsoleBrightOn()
{
    state.attr = static_cast<uint8_t>(state.attr | 0x08);
}

void ConsoleBrightOff()
{
    state.attr = static_cast<uint8_t>(state.attr & 0xF7);
}

void ConsoleWrite(std::string_view text)
{
    if (text.empty()) {
        return;
    }
    // Read once for the whole text, so the visible cursor jumps to the end instead of following
    // each character.
    Cursor c = BiosCursor();
    for (char ch : text) {
        Put(c, static_cast<uint8_t>(ch));
    }
    BiosSetCursor(c);
}

void ConsoleWriteChar(uint8_t c)
{
    char ch = static_cast<char>(c);
    ConsoleWrite(std::string_view(&ch, 1));
}

void ConsoleWriteNumber(long value)
{
    char digits[24];
    int n = 0;
    // Through unsigned, so that the most negative value has a magnitude too.
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come out lowest first and are reversed below: -120 yields 0, 2, 1 and is written as
    // "-120". Testing after the first pass lets zero print one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    char text[25];
    int length = 0;
    if (value < 0) {
        text[length++] = '-';
    }
    while (n > 0) {
        text[length++] = digits[--n];
    }
    ConsoleWrite(std::string_view(text, static_cast<size_t>(length)));
}

void ConsoleWriteLn()
{
    ConsoleWrite("\r\n");
}

void ConsoleDelay(uint16_t ms)
{
    WaitMs(ms);
}

void ConsoleSound(uint16_t hz)
{
    pc::PcSpeakerTone(hz);
}

void ConsoleNoSound()
{
    pc::PcSpeakerTone(0);
}

bool ConsoleKeyPressed()
{
    // The scan code half of an extended key is no longer in the BIOS buffer, so it has to be
    // reported from here.
    if (state.pendingScan != 0) {
        return true;
    }
    pc::Registers r;
    r.SetAh(0x01);  // key test: zero flag clear when a key waits; the key stays
    pc::Interrupt(pc::kIntKeyboard, r);
    return !r.zero;
}

// An extended key takes two calls: the first returns 0, the next its scan code without asking the
// BIOS. F5, for example, gives 0 and then 3Fh.
uint8_t ConsoleReadKey()
{
    if (state.pendingScan != 0) {
        uint8_t scan      = state.pendingScan;
        state.pendingScan = 0;
        return scan;
    }
    pc::Registers r;
    r.SetAh(0x00);
    pc::Interrupt(pc::kIntKeyboard, r);
    if (r.al() == 0) {
        state.pendingScan = r.ah();
    }
    return r.al();
}

// For a caller that stops after the 0 of an extended key; otherwise the next read would return the
// old scan code as if it were a character.
void ConsoleDropPendingScan()
{
    state.pendingScan = 0;
}
