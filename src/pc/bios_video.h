#pragma once

#include "pc/bios_data.h"
#include "pc/interrupts.h"

#include <cstdint>

// The video BIOS (interrupt 10h) for 80-column colour text. It keeps its
// facts in the BIOS data area and programs the VGA through its registers, as
// a program poking the same ports would see them.
namespace pc {

void VideoPowerOn();
void BiosVideo(Registers& regs);

struct ScrollWindow {
    uint8_t top = 0, left = 0, bottom = 0, right = 0;  // 0-based, inclusive
};
// Services 06h (up) and 07h (down) on the text at `text` (64 KiB, rows of
// `columns` cells, wrapping at 64 KiB): `lines` 0, or as many as the window
// holds, blanks it; new lines are spaces in `attr`.
void VideoScroll(uint8_t* text, uint16_t columns, ScrollWindow w, uint8_t lines, uint8_t attr,
                 bool up);

}  // namespace pc
