#include "pc/bios_video.h"

#include "host/display.h"
#include "pc/bios_video_internal.h"
#include "pc/machine_internal.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga_attribute.h"
#include "pc/vga_crtc.h"
#include "pc/vga_dac.h"
#include "pc/vga_sequencer.h"

namespace pc {
namespace {

constexpr uint8_t kModeControl80x25 = 0x29;  // BDA 0065h: 80 columns, video on, blink

uint8_t Bda(uint16_t at)
{
    return MemReadByte(kBdaSegment, at);
}

uint16_t BdaWord(uint16_t at)
{
    return MemReadWord(kBdaSegment, at);
}

void SetBda(uint16_t at, uint8_t v)
{
    MemWriteByte(kBdaSegment, at, v);
}

void SetBdaWord(uint16_t at, uint16_t v)
{
    MemWriteWord(kBdaSegment, at, v);
}

uint16_t Columns()
{
    uint16_t c = BdaWord(kBdaColumns);
    return c == 0 ? 80 : c;
}

uint8_t Rows()
{
    return static_cast<uint8_t>(Bda(kBdaLastRow) + 1);
}

// The byte offset of a cell in text memory. Only page 0, at offset 0, is
// used: the programs scroll by the start address, never by pages.
uint16_t CellOffset(uint8_t row, uint8_t col)
{
    return static_cast<uint16_t>((row * Columns() + col) * 2);
}

void SetCrtcCursor(uint8_t row, uint8_t col)
{
    uint16_t cell = static_cast<uint16_t>(CellOffset(row, col) / 2);
    CrtcSetRegister(kCrtcCursorHigh, static_cast<uint8_t>(cell >> 8));
    CrtcSetRegister(kCrtcCursorLow, static_cast<uint8_t>(cell));
}

void SetCursorPosition(uint8_t page, uint8_t row, uint8_t col)
{
    page &= 7;
    SetBda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2), col);
    SetBda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2 + 1), row);
    if (page == Bda(kBdaActivePage)) {
        SetCrtcCursor(row, col);
    }
}

void SetCursorShape(uint8_t start, uint8_t end)
{
    SetBdaWord(kBdaCursorType, static_cast<uint16_t>(start << 8 | end));
    if ((start & 0x60) == 0x20) {  // bits 5-6 = 01: no cursor
        CrtcSetRegister(kCrtcCursorStart, 0x20 | (start & 0x1F));
        CrtcSetRegister(kCrtcCursorEnd, end & 0x1F);
        return;
    }
    uint16_t lines = VideoScaleCursor(start & 0x1F, end & 0x1F, CrtcCharHeight());
    CrtcSetRegister(kCrtcCursorStart, static_cast<uint8_t>(lines >> 8));
    CrtcSetRegister(kCrtcCursorEnd, static_cast<uint8_t>(lines));
}

// Rows, character height and page size after a character set is chosen.
void SetCharHeight(uint8_t height)
{
    uint8_t maxScan = CrtcRegister(kCrtcMaxScanLine);
    CrtcSetRegister(kCrtcMaxScanLine, static_cast<uint8_t>((maxScan & 0xE0) | (height - 1)));
    uint8_t rows = CrtcTextRows();
    SetBda(kBdaLastRow, static_cast<uint8_t>(rows - 1));
    SetBdaWord(kBdaCharHeight, CrtcCharHeight());
    uint16_t page = static_cast<uint16_t>(rows * Columns() * 2);
    SetBdaWord(kBdaPageSize, static_cast<uint16_t>((page + 0xFF) & 0xFF00));
    SetCursorShape(6, 7);  // the underline, scaled to the font
}

void SetMode(uint8_t al)
{
    uint8_t mode = al & 0x7F;
    if (mode != 2 && mode != 3) {
        return;  // only 80-column colour text exists on this display
    }
    SetBda(kBdaVideoMode, mode);
    SetBdaWord(kBdaColumns, 80);
    SetBdaWord(kBdaPageStart, 0);
    SetBda(kBdaActivePage, 0);
    SetBdaWord(kBdaCrtcPort, kPortCrtcIndex);
    SetBda(kBdaModeControl, kModeControl80x25);
    SetBda(kBdaPalette, 0x30);
    for (int page = 0; page < 8; ++page) {
        SetBdaWord(static_cast<uint16_t>(kBdaCursorPage0 + page * 2), 0);
    }
    CrtcSetMode3();
    SeqSetTextMode();
    AttrSetTextMode();
    DacLoadDefault();
    SetCharHeight(16);
    SetCursorPosition(0, 0, 0);
    if ((al & 0x80) == 0) {
        // A VGA clears the 32 KiB its text modes have; the rest of the 64 KiB
        // buffer keeps what it holds (zero after power-on).
        for (uint32_t at = 0; at < 0x8000; at += 2) {
            MemWriteWord(kColourTextSegment, static_cast<uint16_t>(at), 0x0720);
        }
    }
}

void WriteCells(uint8_t page, uint8_t ch, uint8_t attr, uint16_t count, bool withAttr)
{
    page &= 7;
    uint8_t col = Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2));
    uint8_t row = Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2 + 1));
    uint16_t at = CellOffset(row, col);
    for (uint16_t i = 0; i < count; ++i, at = static_cast<uint16_t>(at + 2)) {
        MemWriteByte(kColourTextSegment, at, ch);
        if (withAttr) {
            MemWriteByte(kColourTextSegment, static_cast<uint16_t>(at + 1), attr);
        }
    }
}

void Teletype(uint8_t ch)
{
    uint8_t page = Bda(kBdaActivePage) & 7;
    uint8_t col  = Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2));
    uint8_t row  = Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2 + 1));
    switch (ch) {
    case 7: break;  // bell: this machine's speaker sounds only through the console's tone
    case 8:
        if (col > 0) {
            --col;
        }
        break;
    case 10: ++row; break;
    case 13: col = 0; break;
    default:
        MemWriteByte(kColourTextSegment, CellOffset(row, col), ch);
        if (++col >= Columns()) {
            col = 0;
            ++row;
        }
        break;
    }
    if (row >= Rows()) {
        // New line at the bottom: scroll the page, the new line taking the
        // attribute of the cell the cursor is on.
        row = static_cast<uint8_t>(Rows() - 1);
        uint8_t attr =
            MemReadByte(kColourTextSegment, static_cast<uint16_t>(CellOffset(row, col) + 1));
        ScrollWindow w{0, 0, row, static_cast<uint8_t>(Columns() - 1)};
        VideoScroll(MemColourTextForWrite(), Columns(), w, 1, attr, true);
    }
    SetCursorPosition(page, row, col);
}

void PaletteService(Registers& regs)
{
    switch (regs.al()) {
    case 0x00: AttrSetRegister(regs.bl() & 0x0F, regs.bh()); break;  // set one palette register
    case 0x01: AttrSetRegister(0x11, regs.bh()); break;              // overscan colour
    case 0x03: {  // BL = 0 intensity, 1 blink for attribute bit 7
        uint8_t mode = AttrRegister(kAttrModeControl);
        AttrSetRegister(kAttrModeControl,
                        static_cast<uint8_t>(regs.bl() ? (mode | 0x08) : (mode & ~0x08)));
        break;
    }
    case 0x07: regs.SetBh(AttrRegister(regs.bl() & 0x1F)); break;  // read one register into BH
    case 0x08: regs.SetBh(AttrRegister(0x11)); break;
    case 0x10:  // set DAC colour BX to DH, CH, CL
        DacSetWriteIndex(regs.bl());
        DacWriteData(regs.dh());
        DacWriteData(regs.ch());
        DacWriteData(regs.cl());
        break;
    case 0x12:  // set CX DAC colours from BX with ES:DX
        DacSetWriteIndex(regs.bl());
        for (uint32_t i = 0; i < regs.cx * 3u && i < kDacColours * 3u; ++i) {
            DacWriteData(MemReadByte(regs.es, static_cast<uint16_t>(regs.dx + i)));
        }
        break;
    case 0x15:  // read DAC colour BX into DH, CH, CL
        DacSetReadIndex(regs.bl());
        regs.SetDh(DacReadData());
        regs.SetCh(DacReadData());
        regs.SetCl(DacReadData());
        break;
    case 0x17:  // read CX DAC colours from BX to ES:DX
        DacSetReadIndex(regs.bl());
        for (uint32_t i = 0; i < regs.cx * 3u && i < kDacColours * 3u; ++i) {
            MemWriteByte(regs.es, static_cast<uint16_t>(regs.dx + i), DacReadData());
        }
        break;
    default: break;
    }
}

void FontService(Registers& regs)
{
    switch (regs.al()) {
    case 0x12: SetCharHeight(8); break;   // 8x8 character set: 50 rows
    case 0x14: SetCharHeight(16); break;  // 8x16 character set: 25 rows
    case 0x30:                            // character height in CX, last row in DL
        regs.cx = BdaWord(kBdaCharHeight);
        regs.SetDl(Bda(kBdaLastRow));
        regs.es = 0;
        regs.bp = 0;
        break;
    default: break;
    }
}

}  // namespace

uint16_t VideoScaleCursor(uint8_t start, uint8_t end, uint8_t charHeight)
{
    if (charHeight <= 8 || start > 7 || end > 7 || start > end) {
        return static_cast<uint16_t>(start << 8 | end);
    }
    // An underline stays two lines above the bottom; other shapes stretch.
    int newEnd   = end == 7 ? charHeight - 2 : (end + 1) * charHeight / 8 - 1;
    int newStart = start >= 6 && end == 7 ? start + charHeight - 9 : start * charHeight / 8;
    return static_cast<uint16_t>(newStart << 8 | newEnd);
}

void VideoScroll(uint8_t* text, uint16_t columns, ScrollWindow w, uint8_t lines, uint8_t attr,
                 bool up)
{
    if (columns == 0) {
        return;
    }
    uint8_t lastCol = static_cast<uint8_t>(columns - 1 > 255 ? 255 : columns - 1);
    if (w.right > lastCol) {
        w.right = lastCol;
    }
    if (w.top > w.bottom || w.left > w.right) {
        return;
    }
    int height = w.bottom - w.top + 1;
    if (lines == 0 || lines > height) {
        lines = static_cast<uint8_t>(height);
    }
    // Cells are 2 bytes at even offsets, so a cell never straddles the wrap.
    auto at = [&](int row, int col) { return static_cast<uint16_t>((row * columns + col) * 2); };
    auto copyRow = [&](int to, int from) {
        for (int c = w.left; c <= w.right; ++c) {
            text[at(to, c)]     = text[at(from, c)];
            text[at(to, c) + 1] = text[at(from, c) + 1];
        }
    };
    auto blankRow = [&](int row) {
        for (int c = w.left; c <= w.right; ++c) {
            text[at(row, c)]     = ' ';
            text[at(row, c) + 1] = attr;
        }
    };
    if (up) {
        for (int r = w.top; r + lines <= w.bottom; ++r) {
            copyRow(r, r + lines);
        }
        for (int r = w.bottom - lines + 1; r <= w.bottom; ++r) {
            blankRow(r);
        }
    } else {
        for (int r = w.bottom; r - lines >= w.top; --r) {
            copyRow(r, r - lines);
        }
        for (int r = w.top; r < w.top + lines; ++r) {
            blankRow(r);
        }
    }
}

void VideoPowerOn()
{
    SetMode(3);
}

void BiosVideo(Registers& regs)
{
    uint8_t page = regs.bh() & 7;
    switch (regs.ah()) {
    case 0x00: SetMode(regs.al()); break;                             // set mode
    case 0x01: SetCursorShape(regs.ch(), regs.cl()); break;           // cursor shape CH-CL
    case 0x02: SetCursorPosition(page, regs.dh(), regs.dl()); break;  // cursor to DH, DL
    case 0x03:  // cursor of page BH in DH, DL; shape in CX
        regs.SetDl(Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2)));
        regs.SetDh(Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2 + 1)));
        regs.cx = BdaWord(kBdaCursorType);
        break;
    case 0x06:    // scroll up AL lines: window CH, CL to DH, DL, new lines in BH
    case 0x07: {  // scroll down
        ScrollWindow w{regs.ch(), regs.cl(), regs.dh(), regs.dl()};
        VideoScroll(MemColourTextForWrite(), Columns(), w, regs.al(), regs.bh(), regs.ah() == 0x06);
        break;
    }
    case 0x08: {  // character in AL and attribute in AH at the cursor of page BH
        uint8_t col = Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2));
        uint8_t row = Bda(static_cast<uint16_t>(kBdaCursorPage0 + page * 2 + 1));
        regs.ax     = MemReadWord(kColourTextSegment, CellOffset(row, col));
        break;
    }
    case 0x09: WriteCells(page, regs.al(), regs.bl(), regs.cx, true); break;  // AL in BL, CX times
    case 0x0A: WriteCells(page, regs.al(), 0, regs.cx, false); break;         // AL only, CX times
    case 0x0E: Teletype(regs.al()); break;                                    // teletype output
    case 0x0F:                                                                // mode, columns, page
        regs.SetAl(Bda(kBdaVideoMode));
        regs.SetAh(static_cast<uint8_t>(Columns()));
        regs.SetBh(Bda(kBdaActivePage));
        break;
    case 0x10: PaletteService(regs); break;
    case 0x11: FontService(regs); break;
    case 0x12:
        if (regs.bl() == 0x10) {  // adapter information: colour, 256 KiB
            regs.bx = 0x0003;
            regs.cx = 0;
        }
        break;
    case 0x1A:
        if (regs.al() == 0x00) {  // display combination: a colour VGA
            regs.SetAl(0x1A);
            regs.bx = 0x0008;
        }
        break;
    default: break;
    }
}

}  // namespace pc
