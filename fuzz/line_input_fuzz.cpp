// The line-input field on arbitrary key sequences: the first bytes give the
// length limit, the input mode and the cursor; then each two bytes are one
// BIOS key code, up to and with the first Enter or Esc; without one, an
// Enter ends the field.
#include "dos/line_input.h"
#include "fuzz_pc.h"
#include "textui/primitives.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzPowerOn();
    if (size < 4) {
        return 0;
    }
    SetCursorRC(data[2] % 25 + 1, data[3] % 80 + 1);
    bool ended = false;
    for (size_t at = 4; at + 1 < size && !ended; at += 2) {
        auto key = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
        fuzz::FuzzQueueKey(key);
        ended = (key & 0xFF) == 13 || (key & 0xFF) == 27;
    }
    if (!ended) {
        fuzz::FuzzQueueKey(0x1C0D);
    }
    ShortString<255> text = LineInput(data[0], data[1]);
    if (text.length > data[0]) {
        __builtin_trap();  // longer than the field allows
    }
    return 0;
}
