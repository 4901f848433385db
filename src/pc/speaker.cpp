#include "host/host.h"
#include "pc/machine.h"

namespace pc {

// The speaker has no state of its own here: the host makes the sound.
void PcSpeakerTone(unsigned hz)
{
    PcHost().Tone(hz);
}

}  // namespace pc
