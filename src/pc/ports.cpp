/*
 * Routes the port reads and writes of a program to the CRTC, attribute controller, sequencer, DAC
 * and clock modules, which hold all the state. Word accesses are split into two byte accesses, low
 * byte first, so they have the same side effects as separate ones.
 */
#include "pc/ports.h"

#include "pc/clock.h"
#include "pc/vga_attribute.h"
#include "pc/vga_crtc.h"
#include "pc/vga_dac.h"
#include "pc/vga_sequencer.h"

namespace pc {
namespace {

constexpr uint16_t kPortAttributeRead = 0x3C1;
constexpr uint16_t kPortDacPelMask    = 0x3C6;

}  // namespace

// Reads can change state: one of the DAC data port steps to the next component, so a value must
// not be read twice to look at it again.
uint8_t PortIn(uint16_t port)
{
    switch (port) {
    case kPortCrtcIndex: return CrtcReadIndex();
    case kPortCrtcData: return CrtcReadData();
    case kPortInputStatus1:
        // Reading it also sets the attribute controller back to expect an index.
        AttrResetFlipFlop();
        return ClockReadInputStatus();
    case kPortAttributeController: return AttrReadIndex();
    case kPortAttributeRead: return AttrReadData();
    case kPortSequencerIndex: return SeqReadIndex();
    case kPortSequencerData: return SeqReadData();
    case kPortDacPelMask: return DacPelMask();
    // The two DAC index ports differ on reading: this one tells which index was set last, the next
    // one returns the write index itself.
    case kPortDacReadIndex: return DacReadIndexState();
    case kPortDacWriteIndex: return DacWriteIndex();
    case kPortDacData: return DacReadData();
    default: return 0xFF;  // nothing answers: the bus floats high
    }
}

void PortOut(uint16_t port, uint8_t value)
{
    switch (port) {
    case kPortCrtcIndex: CrtcWriteIndex(value); break;
    case kPortCrtcData: CrtcWriteData(value); break;
    // Index and data share this port, and the module's flip-flop decides which one a write is.
    case kPortAttributeController: AttrWritePort(value); break;
    case kPortSequencerIndex: SeqWriteIndex(value); break;
    case kPortSequencerData: SeqWriteData(value); break;
    case kPortDacPelMask: DacSetPelMask(value); break;
    case kPortDacReadIndex: DacSetReadIndex(value); break;
    case kPortDacWriteIndex: DacSetWriteIndex(value); break;
    case kPortDacData: DacWriteData(value); break;
    // Writes to ports without a case are dropped, including 3C1h and 3DAh, which only answer
    // reads.
    default: break;
    }
}

uint16_t PortInWord(uint16_t port)
{
    uint8_t low  = PortIn(port);
    uint8_t high = PortIn(static_cast<uint16_t>(port + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

void PortOutWord(uint16_t port, uint16_t value)
{
    // The index has to arrive before the data: 0E0Ch to 3D4h selects register 0Ch, then stores 0Eh
    // in it.
    PortOut(port, static_cast<uint8_t>(value));
    PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace pc
