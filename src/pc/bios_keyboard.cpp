#include "pc/bios_keyboard.h"

#include "host/host.h"
#include "pc/bios_data.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/machine_internal.h"
#include "pc/memory.h"

namespace pc {
namespace {

struct Ring {
    uint16_t head = 0;
    uint16_t tail = 0;
};

bool ValidPointer(uint16_t p)
{
    return p >= kBdaKeyboardStart && p < kBdaKeyboardEnd && (p & 1) == 0;
}

uint16_t Next(uint16_t p)
{
    p = static_cast<uint16_t>(p + 2);
    return p == kBdaKeyboardEnd ? kBdaKeyboardStart : p;
}

// Reads the head and tail from the BIOS data area. A program that stored
// pointers outside the buffer has lost its keys: the ring starts empty.
Ring LoadRing()
{
    Ring r{MemReadWord(kBdaSegment, kBdaKeyboardHead), MemReadWord(kBdaSegment, kBdaKeyboardTail)};
    if (!ValidPointer(r.head) || !ValidPointer(r.tail)) {
        r.head = r.tail = kBdaKeyboardStart;
        MemWriteWord(kBdaSegment, kBdaKeyboardHead, r.head);
        MemWriteWord(kBdaSegment, kBdaKeyboardTail, r.tail);
    }
    return r;
}

bool Peek(uint16_t& code)
{
    Ring r = LoadRing();
    if (r.head == r.tail) {
        return false;
    }
    code = MemReadWord(kBdaSegment, r.head);
    return true;
}

bool Pop(uint16_t& code)
{
    Ring r = LoadRing();
    if (r.head == r.tail) {
        return false;
    }
    code = MemReadWord(kBdaSegment, r.head);
    MemWriteWord(kBdaSegment, kBdaKeyboardHead, Next(r.head));
    return true;
}

}  // namespace

void KbdPowerOn()
{
    MemWriteWord(kBdaSegment, kBdaKeyboardHead, kBdaKeyboardStart);
    MemWriteWord(kBdaSegment, kBdaKeyboardTail, kBdaKeyboardStart);
    MemWriteWord(kBdaSegment, kBdaKeyBufferStart, kBdaKeyboardStart);
    MemWriteWord(kBdaSegment, kBdaKeyBufferEnd, kBdaKeyboardEnd);
    MemWriteByte(kBdaSegment, kBdaShiftFlags, 0);
}

int KbdRingCount()
{
    Ring r = LoadRing();
    return KbdKeysBetween(r.head, r.tail);
}

int KbdKeysBetween(uint16_t head, uint16_t tail)
{
    constexpr int kSize = kBdaKeyboardEnd - kBdaKeyboardStart;
    return ((tail - head + kSize) % kSize) / 2;
}

bool KbdRingPush(uint16_t code)
{
    Ring r        = LoadRing();
    uint16_t next = Next(r.tail);
    if (next == r.head) {
        return false;
    }
    MemWriteWord(kBdaSegment, r.tail, code);
    MemWriteWord(kBdaSegment, kBdaKeyboardTail, next);
    return true;
}

void KbdPump()
{
    for (;;) {
        Ring r        = LoadRing();
        uint16_t code = 0;
        if (Next(r.tail) == r.head || !PcHost().TakeKey(code)) {
            return;
        }
        KbdRingPush(code);
    }
}

void BiosKeyboard(Registers& regs)
{
    uint16_t code = 0;
    switch (regs.ah()) {
    case 0x00:  // read a key, waiting for one: AX = scan code << 8 | character
    case 0x10:  // the same for the enhanced keyboard
        if (!PcPoweredOn()) {
            regs.ax = 0;  // no keyboard without a host: nothing could ever come
            break;
        }
        ClockAdvance();
        KbdPump();
        if (KbdRingCount() == 0) {
            ClockWaitForKey();
        }
        Pop(code);
        ClockKeyFound();
        regs.ax = code;
        break;
    case 0x01:  // test for a key: ZF clear and AX = the key, which stays; ZF set when none
    case 0x11:
        ClockAdvance();
        KbdPump();
        if (!Peek(code)) {
            ClockEmptyKeyPoll();
        }
        if (Peek(code)) {
            ClockKeyFound();
            regs.ax   = code;
            regs.zero = false;
        } else {
            regs.zero = true;
        }
        break;
    case 0x02:  // shift flags in AL
    case 0x12: regs.SetAl(MemReadByte(kBdaSegment, kBdaShiftFlags)); break;
    case 0x05:  // store CX as a keystroke: AL = 0, or 1 when the ring is full
        regs.SetAl(KbdRingPush(regs.cx) ? 0 : 1);
        break;
    default: break;
    }
}

}  // namespace pc
