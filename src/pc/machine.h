#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The host is reached through the PC only: its types are named here, never
// included, so that a module including this header cannot call it.
namespace host {
class Host;
enum class WaitReason;
}  // namespace host

// Power, the clock and the answers of the machine to start-up probes.
namespace pc {

constexpr uint8_t kDosVersionMajor = 6;
constexpr uint8_t kDosVersionMinor = 22;

struct PowerOnOptions {
    std::string drives;       // QUIB_DRIVES syntax; empty: the default map
    std::string startFolder;  // host working directory at start; empty: getcwd
    std::string homeFolder;   // empty: $HOME
    // A host name in the start folder that the program was started with
    // (`quibview pic.ans`): its DOS name becomes the command tail, as a user
    // at the DOS prompt would have typed it. Empty: an empty tail.
    std::string startEntry;
    // A pack in the start folder the program was started with (`quibview
    // pack.zip`): the start directory is the pack, a directory of the
    // folder's drive. Empty: the start folder itself.
    std::string startPack;
    // For a program whose drives change, while it runs, only by what it
    // does itself and by names it has already looked up (a batch renderer
    // writing each image beside the picture it read): a kept listing of a
    // folder stays in use until a change made through DOS drops it, instead
    // of being read again at every look-up after the folder's time stamp
    // moved, which makes a folder of N pictures cost N listings. An entry
    // is still looked at again when it is opened.
    bool keepListings = false;
};

// Memory map: 0000h-003Fh interrupt vectors (unused), 0040h the BIOS data
// area, 0800h-17FFh the program's static data (MemReserveData), 1800h-9FFFh
// free for the DOS memory arena, B000h monochrome and B800h colour text
// memory (64 KiB, up to B800:FFFF).
constexpr uint16_t kDosArenaFirstSegment = 0x1800;
constexpr uint16_t kDosArenaEndSegment   = 0xA000;  // one past the last paragraph

// Resets memory, the BIOS data area, the VGA (mode 3, standard DAC and
// attribute palette), the keyboard and the DOS kernel, and attaches the host.
// Returns false with a one-line reason (a malformed drive map) in `error`;
// warnings (a mapped folder that does not exist) go to `warning`.
bool PcPowerOn(host::Host& host, const PowerOnOptions& options, std::string& error,
               std::string& warning);
// Power-on may run again at any time (each test starts a fresh machine).
void PcPowerOff();
host::Host& PcHost();
// A one-line message for the user that waits until the host has given the
// screen back (the launcher prints it on stderr then); a line already
// waiting is not kept twice.
void PcSayLater(const std::string& line);
std::vector<std::string> PcTakeLaterLines();

// The one clock, in microseconds, as the host keeps it.
uint64_t PcNowUs();
// Sleeps until the deadline, keeping the keyboard ring filled and presenting
// every vertical retrace that passes.
void PcSleepUntil(uint64_t deadlineUs, host::WaitReason reason);

// Display timing: 70 Hz, the vertical retrace at the end of each frame.
constexpr uint64_t kFramePeriodNs = 14285714;  // 1e9 / 70
// A real VGA raises the retrace bit for the two lines of its sync pulse
// (64 us); it stays up for 1.3 ms here, so that a host that wakes late from
// its sleep to the beginning of a retrace still wakes inside it.
constexpr uint64_t kRetraceNs = 1300000;
uint64_t PcFrames();

// The PC speaker: a square wave of this frequency until the next call; 0 silences it.
void PcSpeakerTone(unsigned hz);

// Processor probe answers: how the push of SP, the flags bits 12-15 and the
// alignment-check flag behave. Class 4 (80486 or later) after power-on.
enum class CpuModel { Cpu8086 = 1, Cpu80286 = 2, Cpu80386 = 3, Cpu80486 = 4 };
void PcSetCpuModel(CpuModel model);
// The instructions the probe runs, as this processor executes them.
uint16_t CpuPushSpPopValue(uint16_t sp);  // PUSH SP then POP: what comes back
uint16_t CpuReadFlags();
void CpuWriteFlags(uint16_t flags);
uint32_t CpuReadEflags();
void CpuWriteEflags(uint32_t flags);

}  // namespace pc
