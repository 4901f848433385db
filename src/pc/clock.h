#pragma once

#include <cstdint>

// The display's frame clock on the host's one clock, and every sleep of the
// PC. Frames follow a fixed grid from time 0: frame k is shown during
// [k T, (k+1) T - R) and its vertical retrace fills [(k+1) T - R, (k+1) T),
// T = kFramePeriodNs, R = kRetraceNs. The PC handles an edge of that grid
// only when it looks at the clock (a port read, a key service, a sleep), so
// the latches and Present see exactly what the program wrote before.
namespace pc {

void ClockPowerOn();
// Handles every retrace edge up to now; presents once if a frame ended.
void ClockAdvance();
// Input status 1 (3DAh). A read that would repeat the last value sleeps until
// the next edge, so a polling loop costs one wake-up per edge.
uint8_t ClockReadInputStatus();
// Sleeps until the ring buffer holds a key (BIOS keyboard read).
void ClockWaitForKey();
// A keyboard test found the ring empty: from the 4096th empty test in a row,
// with no other wait or key between, each sleeps until the next frame ends or
// a key comes.
void ClockEmptyKeyPoll();
// A keyboard test found a key.
void ClockKeyFound();

}  // namespace pc
