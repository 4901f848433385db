#pragma once

#include "textui/short_string.h"

#include <cstdint>

// The front of the interpreter: separates text from escape sequences
// (ESC "[" parameters final) and runs the command each final names. Its
// state lasts as long as the program, so a sequence split across calls of
// AnsiWrite acts as if it came whole, and one left open at the end of a
// file stays open for the next text.

enum class AnsiState : uint8_t { Text = 0, GotEscape = 1, InSequence = 2 };

extern AnsiState AnsiParseState;     // NOLINT(readability-identifier-naming): shared by name
extern ShortString<255> AnsiParams;  // NOLINT(readability-identifier-naming)
extern uint8_t AnsiSavedCol;         // NOLINT(readability-identifier-naming)
extern int32_t AnsiSavedRow;         // NOLINT(readability-identifier-naming)

// Resets the parser to Text with nothing gathered and nothing saved.
void AnsiParserInit();

void AnsiWrite(const ShortString<255>& s);
void AnsiWriteChar(uint8_t ch);
// Reads the next parameter off the front of `params`. Digit accumulation
// saturates at 32767, the largest value the 16-bit result can hold, so a
// huge count moves the cursor as far as its clamp allows.
int16_t AnsiNextParam(ShortString<255>& params);
void AnsiEndSequence();

void AnsiCursorPosition();
void AnsiCursorUp();
void AnsiCursorDown();
void AnsiCursorForward();
void AnsiCursorBack();
void AnsiSetAttributes();
void AnsiSavePosition();
void AnsiRestorePosition();
