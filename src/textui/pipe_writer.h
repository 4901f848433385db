#pragma once

#include "textui/short_string.h"

#include <cstdint>

// Pipe-coded text straight into colour text memory at the hardware cursor.
extern uint8_t PipeAttr;
extern uint16_t PipeOffset;

void PipeInit();
void PipeWrite(const ShortString<255>& s);
void PipeWriteLn(const ShortString<255>& s);
