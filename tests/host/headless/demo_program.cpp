// A small program for the headless host's tests: it draws, reads keys and
// waits the way the real programs do, through the PC's memory, ports and
// BIOS only.
//
//   Esc    writes "BYE" on row 2 and ends
//   F1     80x50 (the 8x8 font)
//   F2     scrolls the display down one row, paced by the retrace
//   w      waits 500 ms
//   other  typed on row 3 through the BIOS
#include "launcher/launcher.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace {

void WriteText(int row, const char* text)
{
    for (int col = 0; text[col] != '\0'; ++col) {
        pc::MemWriteWord(pc::kColourTextSegment, static_cast<uint16_t>((row * 80 + col) * 2),
                         static_cast<uint16_t>(0x0F00 | static_cast<uint8_t>(text[col])));
    }
}

void Bios(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    pc::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::Interrupt(vector, r);
}

uint16_t ReadKey()
{
    pc::Registers r;
    pc::Interrupt(0x16, r);
    return r.ax;
}

void ScrollOneRow()
{
    pc::PortOutWord(pc::kPortCrtcIndex, 0x000C);
    pc::PortOutWord(pc::kPortCrtcIndex, 80 << 8 | 0x0D);
    while ((pc::PortIn(pc::kPortInputStatus1) & 8) == 0) {
    }
    while ((pc::PortIn(pc::kPortInputStatus1) & 8) != 0) {
    }
}

void DemoMain()
{
    WriteText(0, "READY");
    Bios(0x10, 0x0200, 0, 0, 0x0200);  // cursor to row 3, column 1
    for (;;) {
        uint16_t key = ReadKey();
        switch (key) {
        case 0x011B: WriteText(1, "BYE"); return;
        case 0x3B00: Bios(0x10, 0x1112); break;
        case 0x3C00: ScrollOneRow(); break;
        case 0x1177: Bios(0x15, 0x8600, 0, 0x0007, 0xA120); break;  // 500000 us
        default: Bios(0x10, static_cast<uint16_t>(0x0E00 | (key & 0xFF))); break;
        }
    }
}

constexpr ProgramInfo kDemo = {
    "headless_demo", "[FOLDER]", "Types the keys it gets.", "  any key", false,
};

}  // namespace

int main(int argc, char** argv)
{
    return LaunchProgram(argc, argv, kDemo, DemoMain);
}
