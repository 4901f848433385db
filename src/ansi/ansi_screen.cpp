#include "ansi/ansi_screen.h"

#include "ansi/ansi_attribute.h"
#include "ansi/ansi_parser.h"
#include "pc/memory.h"
#include "textui/console.h"

uint16_t AnsiCol    = 0;  // NOLINT(readability-identifier-naming)
uint16_t AnsiRow    = 0;  // NOLINT(readability-identifier-naming)
uint16_t AnsiMaxRow = 0;  // NOLINT(readability-identifier-naming)

namespace {

constexpr uint16_t kBellHz      = 2000;
constexpr uint16_t kBellMs      = 75;
constexpr int32_t kSegmentBytes = 0x10000;

constexpr uint16_t kRowParagraphs = kAnsiRowBytes / 16;

struct ScreenState {
    uint16_t segment    = pc::kColourTextSegment;
    uint16_t bufferRows = 0;      // rows of a buffer in conventional memory; 0: text memory
    bool bellRung       = false;  // a BEL has sounded since AnsiRearmBell
};
ScreenState screen;

// One store for the character byte and one for the attribute byte; a cell
// off the screen is dropped.
void StoreCell(uint16_t col, uint16_t row, uint8_t ch, uint8_t attr)
{
    if (screen.bufferRows != 0) {
        if (col < 1 || col > kAnsiColumns || row < 1 || row > screen.bufferRows) {
            return;
        }
        auto segment = static_cast<uint16_t>(screen.segment + (row - 1) * kRowParagraphs);
        auto offset  = static_cast<uint16_t>((col - 1) * 2);
        pc::MemWriteByte(segment, offset, ch);
        pc::MemWriteByte(segment, static_cast<uint16_t>(offset + 1), attr);
        return;
    }
    int32_t offset = AnsiCellOffset(col, row);
    if (offset < 0) {
        return;
    }
    pc::MemWriteByte(screen.segment, static_cast<uint16_t>(offset), ch);
    pc::MemWriteByte(screen.segment, static_cast<uint16_t>(offset + 1), attr);
}

void ClearBackground()
{
    ConsoleSetAttr(AnsiClearBackground(ConsoleAttr()));
}

void PrintGlyph(uint8_t ch)
{
    StoreCell(AnsiCol, AnsiRow, ch, ConsoleAttr());
    // The cursor passes to the next row as soon as column 80 is written.
    // Columns above 80 only come from a direct AnsiGotoXY; they wrap too.
    ++AnsiCol;
    if (AnsiCol > kAnsiColumns) {
        AnsiCol = 1;
        ++AnsiRow;
    }
}

}  // namespace

int32_t AnsiCellOffset(uint16_t col, uint16_t row)
{
    if (col < 1 || col > kAnsiColumns || row < 1) {
        return -1;
    }
    int32_t offset = (int32_t{row} - 1) * kAnsiRowBytes + (int32_t{col} - 1) * 2;
    if (offset + 1 >= kSegmentBytes) {
        return -1;
    }
    return offset;
}

uint16_t AnsiTabStop(uint16_t col)
{
    return static_cast<uint16_t>((col / 8 + 1) * 8);
}

void AnsiInit()
{
    screen     = ScreenState{};
    AnsiCol    = 0;
    AnsiRow    = 0;
    AnsiMaxRow = 0;
    AnsiParserInit();
}

void AnsiUseBuffer(uint16_t segment, uint16_t rows)
{
    screen.segment    = segment;
    screen.bufferRows = rows;
}

void AnsiUseTextMemory()
{
    screen.segment    = pc::kColourTextSegment;
    screen.bufferRows = 0;
}

void AnsiRearmBell()
{
    screen.bellRung = false;
}

void AnsiGotoXY(uint8_t col, int32_t row)
{
    AnsiCol = col;
    AnsiRow = static_cast<uint16_t>(row);
}

void AnsiPutChar(uint8_t ch)
{
    switch (ch) {
    case 0x07:  // BEL: a short beep on the speaker, once until re-armed; the cursor stays.
        if (!screen.bellRung) {
            screen.bellRung = true;
            ConsoleSound(kBellHz);
            ConsoleDelay(kBellMs);
            ConsoleNoSound();
        }
        break;
    case 0x08: AnsiBackspace(); break;
    case 0x0A:  // LF: one row down, the column stays.
        ClearBackground();
        ++AnsiRow;
        break;
    case 0x0B:  // VT: home; the attribute stays.
        AnsiGotoXY(1, 1);
        break;
    case 0x0C:  // FF: home without clearing anything.
        ClearBackground();
        AnsiGotoXY(1, 1);
        break;
    case 0x0D:  // CR
        ClearBackground();
        AnsiCol = 1;
        break;
    default: PrintGlyph(ch); break;
    }
    // A line feed or a wrap counts the new row as reached while still empty.
    if (AnsiRow > AnsiMaxRow) {
        AnsiMaxRow = AnsiRow;
    }
}

void AnsiBackspace()
{
    if (AnsiCol > 1) {
        --AnsiCol;
    } else if (AnsiRow > 1) {
        AnsiCol = kAnsiColumns;
        --AnsiRow;
    } else {
        return;
    }
    StoreCell(AnsiCol, AnsiRow, ' ', ConsoleAttr());
}

void AnsiTab()
{
    uint16_t stop = AnsiTabStop(AnsiCol);
    if (stop > kAnsiColumns) {
        // From column 80 to column 1 of the next row; the highest row is
        // deliberately left alone, as for every TAB.
        AnsiCol = 1;
        ++AnsiRow;
    } else {
        AnsiCol = stop;
    }
}

void AnsiEraseDisplay()
{
    // The console's window is the visible screen at the top of the virtual
    // screen; rows below it and the highest row stay as they are. A buffer
    // has its top rows blanked the same way, the console's cursor homed.
    if (screen.bufferRows != 0) {
        uint8_t attr = ConsoleAttr();
        for (int row = 1; row <= ConsoleRows(); ++row) {
            for (uint16_t col = 1; col <= kAnsiColumns; ++col) {
                StoreCell(col, static_cast<uint16_t>(row), ' ', attr);
            }
        }
        ConsoleGotoXY(1, 1);
    } else {
        ConsoleClear();
    }
    AnsiGotoXY(1, 1);
}

void AnsiEraseLine()
{
    uint8_t attr = ConsoleAttr();
    for (uint16_t col = AnsiCol; col <= kAnsiColumns; ++col) {
        StoreCell(col, AnsiRow, ' ', attr);
    }
}
