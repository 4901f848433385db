// A small program on the launcher and the PC for the terminal host's tmux
// tests: it draws a screen, shows the codes of the keys it reads, and does a
// few things on keys (scroll, palette, cursor, 50 rows, bell, a child).
// k aborts, v raises SIGSEGV, q ends after a second. Esc ends it with two rows above the cursor, as
// a DOS program's exit picture. QUIB_PROBE_PID names a file for its process id; QUIB_PROBE_CHILD is
// the shell command of its child.
#include "host/host.h"
#include "launcher/launcher.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/ports.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Put(int row, int col, const std::string& text, uint8_t attr)
{
    for (char c : text) {
        auto offset = static_cast<uint16_t>((row * 80 + col++) * 2);
        pc::MemWriteWord(pc::kColourTextSegment, offset,
                         static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(c)));
    }
}

void Fill(int row, uint8_t attr)
{
    Put(row, 0, std::string(80, ' '), attr);
}

void Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
{
    pc::Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::Interrupt(0x10, r);
}

uint16_t ReadKey()
{
    pc::Registers r;
    r.ax = 0;
    pc::Interrupt(0x16, r);
    return r.ax;
}

void SetStart(uint16_t cells)
{
    pc::PortOutWord(pc::kPortCrtcIndex,
                    static_cast<uint16_t>((cells & 0xFF00) | pc::kCrtcStartHigh));
    pc::PortOutWord(pc::kPortCrtcIndex, static_cast<uint16_t>(cells << 8 | pc::kCrtcStartLow));
}

std::string Hex(unsigned v)
{
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
    return s;
}

void DrawScreen()
{
    for (int row = 0; row < 100; ++row) {
        Fill(row, 0x07);
    }
    Fill(0, 0x1F);
    Put(0, 2, "quib terminal probe", 0x1F);
    Put(1, 2, "\xc9\xcd\xcd\xbb \xb0\xb1\xb2\xdb caf\x82", 0x0E);
    Put(2, 2, "BLINK", 0x8C);
    Put(4, 2, "last none", 0x0A);
    for (int row = 5; row < 100; ++row) {
        Put(row, 2, "scroll row " + std::to_string(row), static_cast<uint8_t>(1 + row % 15));
    }
}

void ProbeMain()
{
    if (const char* pidFile = std::getenv("QUIB_PROBE_PID")) {
        if (FILE* f = std::fopen(pidFile, "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    DrawScreen();
    Video(0x0100, 0, 0x2000);  // cursor off
    uint16_t start = 0;
    bool cursor    = false;
    std::string history;
    for (;;) {
        uint16_t key = ReadKey();
        if (key == 0x011B) {
            break;
        }
        if (key == 0x1071) {  // q: a second's wait, then the end, leaving keys typed meanwhile
            pc::Registers r;
            r.ax = 0x8600;
            r.cx = 0x000F;
            r.dx = 0x4240;
            pc::Interrupt(0x15, r);
            break;
        }
        history = (Hex(key) + " " + history).substr(0, 60);
        Put(4, 2, "last " + Hex(key) + "  keys " + history, 0x0A);
        switch (key & 0xFF) {
        case 's': SetStart(start = static_cast<uint16_t>(start + 80)); break;
        case 'S': SetStart(start = start >= 80 ? static_cast<uint16_t>(start - 80) : 0); break;
        case 'p':  // colour 1 (blue) becomes red
            pc::PortOut(pc::kPortDacWriteIndex, 1);
            pc::PortOut(pc::kPortDacData, 63);
            pc::PortOut(pc::kPortDacData, 0);
            pc::PortOut(pc::kPortDacData, 0);
            break;
        case 'c':
            cursor = !cursor;
            Video(0x0100, 0, cursor ? 0x0607 : 0x2000);
            Video(0x0200, 0, 0, 0x0A05);  // row 11, column 6
            break;
        case 'm': Video(0x1112); break;  // 8x8 font: 50 rows
        case 'b':
            pc::PcSpeakerTone(880);
            pc::PcSpeakerTone(0);
            break;
        case 'k': std::abort();  // a crash of the program
        case 'v':
            std::raise(SIGSEGV);  // as a fault would
            break;
        case 'x': {
            host::ChildSpec child;
            child.program       = "/bin/sh";
            const char* command = std::getenv("QUIB_PROBE_CHILD");
            child.args          = {"-c", command != nullptr ? command : "true"};
            for (char** e = environ; *e != nullptr; ++e) {
                child.env.emplace_back(*e);
            }
            child.workingDirectory = "/";
            int status             = pc::PcHost().RunChild(child);
            Put(3, 2, "child " + std::to_string(status) + "   ", 0x0F);
            break;
        }
        default: break;
        }
    }
    // The exit picture: two rows, the cursor below them.
    SetStart(0);
    for (int row = 0; row < 50; ++row) {
        Fill(row, 0x07);
    }
    Put(0, 0, "probe exit row one", 0x0B);
    Put(1, 0, "probe exit row two", 0x0C);
    Video(0x0200, 0, 0, 0x0200);
    Video(0x0100, 0, 0x0607);
}

constexpr ProgramInfo kProbe = {
    "terminal_probe", "[FOLDER]", "Draws the terminal host's test picture.", "  any key", false,
};

}  // namespace

int main(int argc, char** argv)
{
    return LaunchProgram(argc, argv, kProbe, ProbeMain);
}
