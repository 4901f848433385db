/*
 * Keeps the DOS memory chain as headers inside emulated memory, so a program can read or overwrite
 * them, and no copy of the chain is held here. The only state outside that memory is the owner
 * given to new blocks. Requests read headers through Walk, which checks each one before trusting
 * its size to find the next. Allocation merges free neighbours, takes the first block that fits
 * and splits it; freeing and resizing first look the block up by its data segment, then merge
 * again. DosArenaPowerOn must write the first header before a request can succeed.
 */
#include "pc/dos_arena.h"

#include "pc/dos_codes.h"
#include "pc/memory.h"

namespace pc {
namespace {

constexpr uint8_t kMiddle = 'M';
constexpr uint8_t kLast   = 'Z';
// A chain never has more blocks than paragraphs; the walk stops there even
// if a program has scribbled over the headers.
constexpr uint32_t kMaxBlocks = kArenaEnd - kArenaFirst;

struct ArenaState {
    uint16_t owner = 0;
};

ArenaState g;

struct Block {
    uint16_t mcb   = 0;
    uint8_t type   = 0;
    uint16_t owner = 0;
    uint16_t size  = 0;
};

Block ReadBlock(uint16_t mcb)
{
    return {mcb, MemReadByte(mcb, 0), MemReadWord(mcb, 1), MemReadWord(mcb, 3)};
}

void WriteBlock(const Block& b)
{
    MemWriteByte(b.mcb, 0, b.type);
    MemWriteWord(b.mcb, 1, b.owner);
    MemWriteWord(b.mcb, 3, b.size);
}

bool Valid(const Block& b)
{
    // Summed in 32 bits so that a huge size cannot wrap back into range: header 0x1800 with size
    // 0xFFFF ends at 0x11800 and is refused. A last block must end exactly at kArenaEnd, and a
    // middle one before it.
    uint32_t end = uint32_t{b.mcb} + 1 + b.size;
    return (b.type == kMiddle || b.type == kLast) && end <= kArenaEnd &&
           (b.type == kLast) == (end == kArenaEnd);
}

// Walks the chain; false when it is broken.
template <typename Visit> bool Walk(Visit visit)
{
    uint16_t mcb = kArenaFirst;
    for (uint32_t n = 0; n < kMaxBlocks; n++) {
        Block b = ReadBlock(mcb);
        if (!Valid(b)) {
            return false;
        }
        if (!visit(b)) {
            return true;
        }
        b = ReadBlock(mcb);  // the visit may have joined or cut the block
        if (!Valid(b)) {
            return false;
        }
        if (b.type == kLast) {
            return true;
        }
        mcb = static_cast<uint16_t>(mcb + 1 + b.size);
    }
    return false;
}

// Joins free neighbours, as DOS does when it looks for room.
void MergeFree()
{
    Walk([](Block b) {
        while (b.owner == 0 && b.type == kMiddle) {
            Block next = ReadBlock(static_cast<uint16_t>(b.mcb + 1 + b.size));
            if (!Valid(next) || next.owner != 0) {
                break;
            }
            // The neighbour's header becomes data too: free blocks of 3 and 4 paragraphs join into
            // one of 8. Taking its type keeps the end mark when it was the last.
            b.size = static_cast<uint16_t>(b.size + 1 + next.size);
            b.type = next.type;
            WriteBlock(b);
        }
        return true;
    });
}

// Cuts `b` to `paragraphs`, the rest becoming a free block after it.
void Split(Block b, uint16_t paragraphs)
{
    if (b.size <= paragraphs) {
        return;
    }
    // The new header costs one paragraph: cutting 10 to 6 leaves a free block of 3, and cutting 10
    // to 9 leaves one of size 0. The rest inherits the old type, so a last block stays last.
    Block rest{static_cast<uint16_t>(b.mcb + 1 + paragraphs), b.type, 0,
               static_cast<uint16_t>(b.size - paragraphs - 1)};
    b.type = kMiddle;
    b.size = paragraphs;
    WriteBlock(b);
    WriteBlock(rest);
}

bool FindInUse(uint16_t segment, Block& found)
{
    bool hit   = false;
    bool whole = Walk([&](Block b) {
        if (b.mcb + 1 == segment) {
            found = b;
            hit   = true;
            return false;
        }
        return true;
    });
    // A free block's segment is refused as well, which makes a second free of the same block fail.
    return whole && hit && found.owner != 0;
}

}  // namespace

void DosArenaPowerOn()
{
    g = ArenaState{};
    WriteBlock({kArenaFirst, kLast, 0, static_cast<uint16_t>(kArenaEnd - kArenaFirst - 1)});
}

void DosArenaSetOwner(uint16_t psp)
{
    g.owner = psp;
}

uint16_t DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest)
{
    segment = 0;
    largest = 0;
    MergeFree();
    bool granted = false;
    bool whole   = Walk([&](Block b) {
        if (b.owner != 0) {
            return true;
        }
        if (b.size >= paragraphs) {
            Split(b, paragraphs);
            b       = ReadBlock(b.mcb);
            // Owner 0 would mark the block as free, so 8 is written while no owner is set.
            b.owner = g.owner == 0 ? 8 : g.owner;
            WriteBlock(b);
            segment = static_cast<uint16_t>(b.mcb + 1);
            granted = true;
            return false;
        }
        largest = b.size > largest ? b.size : largest;
        return true;
    });
    if (!whole) {
        return kDosErrArenaTrashed;
    }
    if (!granted) {
        // Look at every free block for the largest, not only those before a fit.
        Walk([&](Block b) {
            if (b.owner == 0 && b.size > largest) {
                largest = b.size;
            }
            return true;
        });
        return kDosErrNotEnoughMemory;
    }
    return 0;
}

uint16_t DosFree(uint16_t segment)
{
    Block b;
    if (!FindInUse(segment, b)) {
        return kDosErrInvalidBlock;
    }
    b.owner = 0;
    WriteBlock(b);
    MergeFree();
    return 0;
}

uint16_t DosResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest)
{
    largest = 0;
    Block b;
    if (!FindInUse(segment, b)) {
        return kDosErrInvalidBlock;
    }
    MergeFree();
    // The block is in use, so merging left its header in place; what may have grown is the free
    // block behind it.
    b             = ReadBlock(b.mcb);
    uint32_t room = b.size;
    if (b.type == kMiddle) {
        Block next = ReadBlock(static_cast<uint16_t>(b.mcb + 1 + b.size));
        if (Valid(next) && next.owner == 0) {
            room += 1 + next.size;
        }
    }
    if (paragraphs > room) {
        // Nothing has been written to this block yet, so a refused request leaves its size as it
        // was.
        largest = static_cast<uint16_t>(room);
        return kDosErrNotEnoughMemory;
    }
    if (room > b.size) {  // take the free block behind in, then cut
        Block next = ReadBlock(static_cast<uint16_t>(b.mcb + 1 + b.size));
        b.size     = static_cast<uint16_t>(room);
        b.type     = next.type;
        WriteBlock(b);
    }
    Split(b, paragraphs);
    // The piece cut off may now stand before another free block.
    MergeFree();
    return 0;
}

}  // namespace pc
