#pragma once

#include "pc/interrupts.h"

#include <cstdint>

// The keyboard BIOS: its ring buffer is the one in the BIOS data area
// (head 0040:001Ah, tail 001Ch, 16 words at 001Eh-003Dh, one always free),
// so a program that copies the head into the tail has emptied it.
namespace pc {

void KbdPowerOn();
int KbdRingCount();
// The keys a ring with these head and tail offsets holds.
int KbdKeysBetween(uint16_t head, uint16_t tail);
// Adds a key code at the tail; false when the ring is full.
bool KbdRingPush(uint16_t code);
// Moves the host's waiting keys into the ring while it has room.
void KbdPump();
// Interrupt 16h.
void BiosKeyboard(Registers& regs);

}  // namespace pc
