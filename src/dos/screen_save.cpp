/*
 * Copies one screenful of words between video memory and a reserved buffer. The BIOS is asked for
 * the mode at each copy, so the segment is that of the mode then in force. Buffer reserves its
 * area on first need and keeps it for later saves and restores.
 */
#include "dos/screen_save.h"

#include "dos/block_moves.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace {

constexpr uint16_t kScreenBytes = 4000;
constexpr uint16_t kScreenWords = kScreenBytes / 2;

struct ScreenSaveState {
    pc::FarPtr buffer;
};

ScreenSaveState saved;

uint16_t VideoSegment()
{
    pc::Registers r;
    r.SetAh(0x0F);  // INT 10h function 0Fh: the current video mode in AL
    pc::Interrupt(0x10, r);
    uint8_t mode = r.al();
    return (mode == 7 || mode == 0x87) ? pc::kMonoTextSegment : pc::kColourTextSegment;
}

pc::FarPtr Buffer()
{
    // Segment 0 stands for a buffer not reserved yet.
    if (saved.buffer.segment == 0) {
        saved.buffer = pc::MemReserveData(kScreenBytes);
    }
    return saved.buffer;
}

}  // namespace

void ScreenSaveInit()
{
    // Forgetting the old address makes Buffer reserve a new area, so a screen saved earlier can no
    // longer be restored.
    saved = ScreenSaveState{};
    Buffer();
}

void SaveScreen()
{
    pc::FarPtr b = Buffer();
    MoveWords(VideoSegment(), 0, b.segment, b.offset, kScreenWords);
}

void RestoreScreen()
{
    pc::FarPtr b = Buffer();
    MoveWords(b.segment, b.offset, VideoSegment(), 0, kScreenWords);
}
