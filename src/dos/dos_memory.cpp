/*
 * Gets and gives back DOS memory by filling a register set and raising INT 21h. Allocating and
 * freeing end in Report, which turns the carry flag and AX into an error byte, stores it through a
 * shared pointer and returns it. DosSetErrorVar aims that pointer at a caller's variable, which
 * must then live as long as it is registered.
 */
#include "dos/dos_memory.h"

#include "dos/screen_save.h"
#include "pc/dos_codes.h"
#include "pc/interrupts.h"

namespace {

constexpr uint16_t kParagraphsPerKilobyte = 64;
constexpr uint16_t kAllMemoryParagraphs   = 0xA000;  // 640 KiB

struct MemoryState {
    uint8_t ownError = 0;
    uint8_t* error   = &ownError;
};

MemoryState memory;

uint8_t Report(const pc::Registers& r)
{
    *memory.error = r.carry ? static_cast<uint8_t>(r.ax) : 0;
    return *memory.error;
}

}  // namespace

void DosMemoryInit()
{
    memory       = MemoryState{};
    // The assignment copied a pointer to the temporary's own byte, and the temporary is gone by
    // now, so the pointer is aimed at this object.
    memory.error = &memory.ownError;
    ScreenSaveInit();
}

void DosSetErrorVar(uint8_t& error)
{
    memory.error = &error;
}

uint8_t DosAllocateBlock(uint16_t kilobytes, uint16_t& segment)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnAllocate);
    // More than 1023 KiB has no 16-bit paragraph count: ask for the most,
    // which DOS refuses, rather than a wrapped small size it would grant.
    uint32_t paragraphs = uint32_t{kilobytes} * kParagraphsPerKilobyte;
    r.bx                = static_cast<uint16_t>(paragraphs > 0xFFFF ? 0xFFFF : paragraphs);
    pc::Interrupt(pc::kIntDos, r);
    segment = r.carry ? 0 : r.ax;
    return Report(r);
}

uint8_t DosFreeBlock(uint16_t segment)
{
    pc::Registers r;
    r.SetAh(pc::kDosFnFree);
    r.es = segment;
    pc::Interrupt(pc::kIntDos, r);
    return Report(r);
}

uint32_t DosLargestFreeBlock()
{
    pc::Registers r;
    r.SetAh(pc::kDosFnAllocate);
    // A refused request leaves the size of the largest free block in BX, which is the answer
    // wanted.
    r.bx = kAllMemoryParagraphs;
    pc::Interrupt(pc::kIntDos, r);
    uint32_t paragraphs = r.bx;
    // A granted request really took the memory, so it is freed again; 0xA000 paragraphs make
    // 655360 bytes.
    if (!r.carry) {
        pc::Registers f;
        f.SetAh(pc::kDosFnFree);
        f.es = r.ax;
        pc::Interrupt(pc::kIntDos, f);
        paragraphs = kAllMemoryParagraphs;
    }
    *memory.error = 0;
    return paragraphs * 16;
}

uint32_t DosLargestFreeKilobytes()
{
    return DosLargestFreeBlock() / 1024;
}
