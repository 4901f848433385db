#pragma once

#include <cstdint>

// Video, cursor and keyboard primitives over the BIOS and the VGA status
// port. Rows and columns are 1-based here and 0-based at the BIOS.
void ClearTextScreen();
void SetCursorRC(uint16_t row, uint16_t column);
void SetCursorXY(uint16_t column, uint16_t row);
uint8_t CursorCol();
uint8_t CursorRow();
void HideCursor();
void ShowCursor();
void ScrollWindowUp(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right);
void ScrollWindowDown(uint16_t top, uint16_t left, uint16_t bottom, uint16_t right);
bool KeyWaiting();
uint16_t ReadKeyCode();
uint8_t ReadKeyByte();
void WaitMs(uint16_t ms);
void WaitRetrace();
// Start-up of this module's state (`PendingScan` := 0); part of `PipeInit`.
void PrimitivesInit();
