#include "textui/primitives.h"

#include "pc/dos_codes.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "textui/pipe_writer.h"

namespace {

constexpr uint8_t kRetraceBit = 0x08;
// 80 x 50 cells: the whole 50-line screen, and in 25-line mode the page below too.
constexpr uint16_t kClearCells = 4000;
constexpr uint16_t kBlankCell  = 0x0720;

struct PrimitivesState {
    uint8_t pendingScan = 0;  // the scan code ReadKeyByte holds back for its next call
};
PrimitivesState state;

// BIOS rows and columns are 0-based bytes; the caller's 1-based values keep their low byte.
uint8_t BiosIndex(uint16_t oneBased)
{
    return static_cast<uint8_t>(oneBased - 1);
}

pc::Registers ReadCursor()
{
    pc::Registers r;
    r.SetAh(0x03);  // read cursor position and shape: DH row, DL column
    r.SetBh(0);
    pc::Interrupt(pc::kIntVideo, r);
    return r;
}

void SetCursorShape(uint16_t shape)
{
    pc::Registers r;
    r.SetAh(0x01);  // CH start scan line (bit 5: off), CL end scan line
    r.cx = shape;
    pc::Interrupt(pc::kIntVideo, r);
}

void Scroll(uint8_t function, uint16_t top, uint16_t left, uint16_t bottom, uint16_t right)
{
    pc::Registers r;
    r.SetAh(function);
    r.SetAl(1);  // one line
    r.SetBh(PipeAttr);
    r.SetCh(BiosIndex(top));
    r.SetCl(BiosIndex(left));
    r.SetDh(BiosIndex(bottom));
    r.SetDl(BiosIndex(right));
    pc::Interrupt(pc::kIntVideo, r);
}

uint16_t BiosReadKey()
{
    pc::Registers r;
    r.SetAh(0x00);  // wait for a key and remove it: AH scan code, AL character
    pc::Interrupt(pc::kIntKeyboard, r);
    return r.ax;
}

}  // namespace

void PrimitivesInit()
{
    state = PrimitivesState{};
}

void ClearTextScreen()
{
    for (uint16_t i = 0; i < kClearCells; ++i) {
        pc::MemWriteWord(pc::kColourTextSegment, static_cast<uint16_t>(i * 2), kBlankCell);
    }
    SetCursorRC(1, 1);
}

void SetCursorRC(uint16_t row, uint16_t column)
{
    pc::Registers r;
    r.SetAh(0x02);  // set cursor position: BH page, DH row, DL column
    r.SetBh(0);
    r.SetDh(BiosIndex(row));
    r.SetDl(BiosIndex(column));
    pc::Interrupt(pc::kIntVideo, r);
}

void SetCursorXY(uint16_t column, uint16_t row)
{
    SetCursorRC(row, column);
}

uint8_t CursorCol()
{
    return static_cast<uint8_t>(ReadCursor().dl() + 1);
}

uint8_t CursorRow()
{
    return static_cast<uint8_t>(ReadCursor().dh() + 1);
}

void HideCursor()
{
    SetCursorShape(0x2000);
}

void ShowCursor()
{
    SetCursorShape(0x0607);  // underline on scan lines 6 and 7
}

void ScrollWindowUp(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right)
{
    Scroll(0x06, top, left, bottom, right);
}

void ScrollWindowDown(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right)
{
    Scroll(0x07, top, left, bottom, right);
}

bool KeyWaiting()
{
    pc::Registers r;
    r.SetAh(0x01);  // key test: zero flag clear when a key waits; the key stays
    pc::Interrupt(pc::kIntKeyboard, r);
    return !r.zero;
}

uint16_t ReadKeyCode()
{
    uint16_t key      = BiosReadKey();
    uint8_t character = static_cast<uint8_t>(key);
    if (character != 0) {
        return character;
    }
    return static_cast<uint16_t>(key & 0xFF00);
}

uint8_t ReadKeyByte()
{
    if (state.pendingScan != 0) {
        uint8_t scan      = state.pendingScan;
        state.pendingScan = 0;
        return scan;
    }
    uint16_t key      = BiosReadKey();
    uint8_t character = static_cast<uint8_t>(key);
    if (character == 0) {
        state.pendingScan = static_cast<uint8_t>(key >> 8);
    }
    return character;
}

void WaitMs(uint16_t ms)
{
    uint32_t us = uint32_t{ms} * 1000;
    pc::Registers r;
    r.SetAh(0x86);  // wait CX:DX microseconds
    r.cx = static_cast<uint16_t>(us >> 16);
    r.dx = static_cast<uint16_t>(us);
    pc::Interrupt(pc::kIntSystem, r);
}

void WaitRetrace()
{
    // Into a retrace, then out of it: the caller starts just after one has ended,
    // with a whole frame ahead. The PC sleeps through each poll until the bit changes.
    while ((pc::PortIn(pc::kPortInputStatus1) & kRetraceBit) == 0) {
    }
    while ((pc::PortIn(pc::kPortInputStatus1) & kRetraceBit) != 0) {
    }
}
