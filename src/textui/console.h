#pragma once

#include <cstdint>
#include <string_view>

// The run-time console: text modes, a window, the console attribute, text
// output with bell, backspace, line feed and carriage return, delays, the
// speaker, key test and character read. Over the BIOS of the PC.
enum class ConsoleMode { Text80x25, Text80x50 };

void ConsoleInit();
void ConsoleSetMode(ConsoleMode mode);
ConsoleMode ConsoleCurrentMode();
int ConsoleRows();  // 25 or 50
void ConsoleWindow(int left, int top, int right, int bottom);
void ConsoleClear();
void ConsoleGotoXY(int column, int row);  // window-relative, 1-based
int ConsoleWhereX();
int ConsoleWhereY();
uint8_t ConsoleAttr();
void ConsoleSetAttr(uint8_t attr);
void ConsoleTextColor(uint8_t c);
void ConsoleTextBackground(uint8_t c);
void ConsoleBrightOn();
void ConsoleBrightOff();
void ConsoleWrite(std::string_view text);
void ConsoleWriteChar(uint8_t c);
void ConsoleWriteNumber(long value);
void ConsoleWriteLn();
void ConsoleDelay(uint16_t ms);
void ConsoleSound(uint16_t hz);
void ConsoleNoSound();
bool ConsoleKeyPressed();
uint8_t ConsoleReadKey();
// Forgets the scan code an extended key's read left for the next read.
void ConsoleDropPendingScan();
