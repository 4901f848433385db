/*
 * Probes the machine and writes the findings to the text screen. ShowSystemReport draws all the
 * labels first, then goes back to each row to fill in its answer, pausing between rows. CpuClass
 * works from SP and the flags, while the Windows and ANSI.SYS checks ask the multiplex interrupt
 * and judge the AX that comes back.
 */
#include "sysprobe/system_report.h"

#include "dos/runtime.h"
#include "pc/dos_codes.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "textui/console.h"
#include "textui/pipe_writer.h"

#include <array>

namespace {

constexpr std::array<const char*, 5> kProcessorNames = {"", "8086", "80286", "80386", "80486"};
static_assert(kProcessorNames.size() == 5);

uint16_t Multiplex(uint16_t ax)
{
    pc::Registers r;
    r.ax = ax;
    pc::Interrupt(pc::kIntMultiplex, r);
    return r.ax;
}

void WriteVersion(const char* prefix, uint8_t major, uint8_t minor, const char* suffix)
{
    ConsoleWrite(prefix);
    ConsoleWriteNumber(major);
    ConsoleWrite(".");
    ConsoleWriteNumber(minor);
    ConsoleWrite(suffix);
}

}  // namespace

// Tests run from the oldest processor up and stop at the first that fails, so the 32-bit EFLAGS
// access is reached only on a 386 or later. The result, 1 to 4, indexes kProcessorNames.
int CpuClass()
{
    // The processor tells itself apart by how it pushes SP, whether real mode
    // keeps flags bits 12-15, and whether the alignment-check flag sticks.
    constexpr uint16_t kSp = 0xFFFE;
    // An 8086 pushes SP already lowered by 2, so FFFEh would pop as FFFCh.
    if (pc::CpuPushSpPopValue(kSp) != kSp) {
        return 1;
    }
    uint16_t savedFlags = pc::CpuReadFlags();
    pc::CpuWriteFlags(static_cast<uint16_t>(savedFlags | 0x4000));
    bool nestedTaskKept = (pc::CpuReadFlags() & 0x4000) != 0;
    pc::CpuWriteFlags(savedFlags);
    if (!nestedTaskKept) {
        return 2;
    }
    // Flipping bit 18 works whatever its old value. From 00000002h, a 386 reads back 00000002h and
    // gives 3; a 486 reads back 00040002h and gives 4.
    uint32_t eflags = pc::CpuReadEflags();
    pc::CpuWriteEflags(eflags ^ 0x40000);
    uint32_t readBack = pc::CpuReadEflags();
    pc::CpuWriteEflags(eflags);
    pc::CpuWriteFlags(savedFlags);
    return ((readBack ^ eflags) & 0x40000) == 0 ? 3 : 4;
}

bool WindowsPresent()
{
    if (Multiplex(0x4680) == 0) {
        return true;
    }
    uint8_t al = static_cast<uint8_t>(Multiplex(0x1600));
    return !(al == 0x00 || al == 0x01 || al == 0x80 || al == 0xFF);
}

uint16_t WindowsVersion()
{
    // Major version in the low byte, minor in the high: 0A03h is shown as 3.10, and 0004h is 4.0.
    return Multiplex(0x1600);
}

bool AnsiSysPresent()
{
    return static_cast<uint8_t>(Multiplex(0x1A00)) == 0xFF;
}

void ShowSystemReport()
{
    ConsoleSetAttr(0x09);
    ConsoleClear();
    PipeWriteLn("|07------------------------------------------------");
    PipeWriteLn("|09 Detecting CPU     |07 : ");
    PipeWriteLn("|09 Detecting Win     |07 : ");
    PipeWriteLn("|09 Detecting DOS     |07 : ");
    PipeWriteLn("|09 Detecting ANSI.SYS|07 : ");
    PipeWriteLn("|07------------------------------------------------");
    ConsoleDelay(300);

    // Colour codes take no cells, so each label fills 22 columns and its answer starts at 23.
    ConsoleGotoXY(23, 2);
    ConsoleWrite(kProcessorNames[static_cast<size_t>(CpuClass())]);
    ConsoleWrite(" Detected ...");
    ConsoleDelay(200);

    ConsoleGotoXY(23, 3);
    if (!WindowsPresent()) {
        ConsoleWrite("Windows Not Detected ...");
    } else {
        uint16_t version = WindowsVersion();
        if (version == 0x0004) {
            ConsoleWrite("Windows95 Detected ...");
        } else {
            // A task switcher that answers 4680h but not 1600h gives no
            // version; its two bytes are shown as they came back.
            WriteVersion("Windows v", static_cast<uint8_t>(version),
                         static_cast<uint8_t>(version >> 8), " Detected ...");
        }
    }
    ConsoleDelay(200);

    uint16_t dos = DosVersion();
    ConsoleGotoXY(23, 4);
    WriteVersion("DOS v", static_cast<uint8_t>(dos), static_cast<uint8_t>(dos >> 8),
                 " detected ...");
    ConsoleDelay(200);

    ConsoleGotoXY(23, 5);
    ConsoleWrite(AnsiSysPresent() ? "ANSI.SYS detected ..." : "ANSI.SYS not installed ...");
    ConsoleDelay(200);

    ConsoleGotoXY(1, 7);
    PipeWrite("|07 Loading QuibView v1.0 Beta ...");
    ConsoleDelay(1000);
    ConsoleClear();
}
