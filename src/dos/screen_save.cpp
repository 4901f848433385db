#include "dos/screen_save.h"

#include "dos/block_moves.h"
#include "pc/bios_data.h"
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
    uint8_t mode = pc::MemReadByte(pc::kBdaSegment, pc::kBdaVideoMode);
    return (mode == 7 || mode == 0x87) ? pc::kMonoTextSegment : pc::kColourTextSegment;
}

pc::FarPtr Buffer()
{
    if (saved.buffer.segment == 0) {
        saved.buffer = pc::MemReserveData(kScreenBytes);
    }
    return saved.buffer;
}

}  // namespace

void ScreenSaveInit()
{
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
