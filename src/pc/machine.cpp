#include "pc/machine.h"

#include "host/host.h"
#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/bios_video.h"
#include "pc/clock.h"
#include "pc/dos_folder_cache.h"
#include "pc/dos_kernel.h"
#include "pc/machine_internal.h"
#include "pc/memory.h"
#include "pc/vga_attribute.h"
#include "pc/vga_crtc.h"
#include "pc/vga_dac.h"
#include "pc/vga_sequencer.h"

#include <cstring>
#include <utility>
#include <vector>

namespace pc {
namespace {

// Stands in before power-on and after power-off: a clock that jumps to every
// deadline, no keys, no display.
class NoHost : public host::Host {
  public:
    void Attach(const host::Display*) override {}
    uint64_t NowUs() override
    {
        return nowUs;
    }
    void WaitUntil(uint64_t deadlineUs, host::WaitReason) override
    {
        // A wait without a deadline returns at once, as no key could ever end it here; a deadline
        // already past leaves the clock alone, so time never runs backwards.
        if (deadlineUs != host::kNoDeadline && deadlineUs > nowUs) {
            nowUs = deadlineUs;
        }
    }
    bool TakeKey(uint16_t&) override
    {
        return false;
    }
    void Present() override {}
    void Tone(unsigned) override {}
    int RunChild(const host::ChildSpec&) override
    {
        return host::kChildUnsupported;
    }

  private:
    uint64_t nowUs = 0;
};

struct MachineState {
    host::Display display{};
    // Not owned; null means the power is off.
    host::Host* host = nullptr;
    MultiplexAnswer multiplex;
    std::vector<std::string> laterLines;
};

// More would only repeat themselves.
constexpr size_t kMaxLaterLines = 8;

MachineState g;
NoHost noHost;

}  // namespace

host::Display& PcDisplayState()
{
    return g.display;
}

void PcRefreshBiosFields()
{
    const uint8_t* bda = MemBiosData();
    // Words are stored low byte first: bytes 1Eh, 00h give 001Eh.
    auto word = [&](uint16_t at) { return static_cast<uint16_t>(bda[at] | bda[at + 1] << 8); };
    g.display.videoMode     = bda[kBdaVideoMode];
    g.display.biosCursorCol = bda[kBdaCursorPage0];
    g.display.biosCursorRow = bda[kBdaCursorPage0 + 1];
    g.display.keysWaiting   = KbdKeysBetween(word(kBdaKeyboardHead), word(kBdaKeyboardTail));
}

bool PcPowerOn(host::Host& host, const PowerOnOptions& options, std::string& error,
               std::string& warning)
{
    error.clear();
    warning.clear();
    if (g.host != nullptr) {
        PcPowerOff();
    }
    // Must come before the module resets: the attribute controller and the DAC store pointers to
    // their registers in this record, and clearing it later would lose them.
    g.display   = host::Display{};
    g.host      = &host;
    g.multiplex = nullptr;
    g.laterLines.clear();
    MemPowerOn();
    g.display.textMemory = MemColourText();
    std::strcpy(g.display.cwd, "C:\\");
    CrtcPowerOn();
    AttrPowerOn();
    SeqPowerOn();
    DacPowerOn();
    KbdPowerOn();
    VideoPowerOn();
    ClockPowerOn();
    PcSetCpuModel(CpuModel::Cpu80486);
    // On failure the host is forgotten without having been attached, so a later PcPowerOff does
    // nothing.
    if (!DosKernelPowerOn(options, error, warning)) {
        g.host = nullptr;
        return false;
    }
    DosFolderCacheKeepListings(options.keepListings);
    host.Attach(&g.display);
    return true;
}

void PcPowerOff()
{
    if (g.host == nullptr) {
        return;
    }
    // The kernel shuts down while the host is still set, so PcHost still yields the real one
    // during this call. The waiting lines are left for PcTakeLaterLines; the next power-on
    // discards them.
    DosKernelPowerOff();
    g.host->Attach(nullptr);
    g.host      = nullptr;
    g.multiplex = nullptr;
}

bool PcPoweredOn()
{
    return g.host != nullptr;
}

void PcSayLater(const std::string& line)
{
    for (const std::string& said : g.laterLines) {
        if (said == line) {
            return;
        }
    }
    // A ninth different line is dropped, and the first eight stay in order.
    if (g.laterLines.size() < kMaxLaterLines) {
        g.laterLines.push_back(line);
    }
}

std::vector<std::string> PcTakeLaterLines()
{
    // Hands the lines over and leaves the list empty, so a second call returns nothing.
    return std::exchange(g.laterLines, {});
}

host::Host& PcHost()
{
    PcRefreshBiosFields();
    return g.host != nullptr ? *g.host : noHost;
}

void PcSetMultiplexAnswer(MultiplexAnswer answer)
{
    g.multiplex = std::move(answer);
}

uint16_t PcMultiplex(uint16_t ax)
{
    return g.multiplex ? g.multiplex(ax) : ax;
}

}  // namespace pc
