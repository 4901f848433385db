#pragma once

// One copy of the 80x25 text screen (4000 bytes, 2000 cells) in emulated
// memory: from B000h when the BIOS video mode byte is 7 or 87h, else B800h.
// A second save overwrites the first; in a 50-row screen only the first 25
// rows are covered.

void ScreenSaveInit();  // reserves the buffer; run by DosMemoryInit
void SaveScreen();
void RestoreScreen();
