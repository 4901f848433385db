#include "viewer/viewer_state.h"

#include "pc/bios_data.h"
#include "pc/memory.h"
#include "textui/console.h"

#include <array>

ViewerState viewer;

void ViewerStateInit()
{
    viewer = ViewerState{};
}

void ClearVideoMemory()
{
    // The whole 64 KiB segment, not just the first 30000 bytes: a picture
    // commonly reaches row 206 (32960 bytes) and a chunk of bare line feeds
    // can carry it far lower, and no cell of a taller earlier picture may
    // show through below a later one.
    static constexpr std::array<uint8_t, 0x8000> kZeros{};
    pc::MemWrite({pc::kColourTextSegment, 0}, kZeros.data(), kZeros.size());
    pc::MemWrite({pc::kColourTextSegment, 0x8000}, kZeros.data(), kZeros.size());
}

void FlushKeyboardBuffer()
{
    // A key the keyboard interrupt adds between the read and the write is
    // dropped with the rest.
    uint16_t head = pc::MemReadWord(pc::kBdaSegment, pc::kBdaKeyboardHead);
    pc::MemWriteWord(pc::kBdaSegment, pc::kBdaKeyboardTail, head);
    // The rest of a key half read on the last screen (the viewer takes one
    // character as it leaves) goes too, or the help would end on it at once.
    ConsoleDropPendingScan();
}
