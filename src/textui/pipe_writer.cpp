#include "textui/pipe_writer.h"

#include "pc/memory.h"
#include "textui/primitives.h"

uint8_t PipeAttr    = 0x07;
uint16_t PipeOffset = 0;

namespace {

constexpr uint16_t kRowBytes = 160;
constexpr uint16_t kRow26    = 25;  // PipeOffset div 160 on the row below the fixed bottom row

// The value of one colour-code digit, -1 for "#" (keep that half), -2 for anything else.
int CodeDigit(uint8_t c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c == '#') {
        return -1;
    }
    return -2;
}

uint8_t UpperCase(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

void PutCell(uint16_t offset, uint8_t character)
{
    pc::MemWriteByte(pc::kColourTextSegment, offset, character);
    pc::MemWriteByte(pc::kColourTextSegment, static_cast<uint16_t>(offset + 1), PipeAttr);
}

void PipeRawChar(uint8_t c)
{
    switch (c) {
    case 0x08:  // back one cell, blank it; column 1 backs onto column 80 of the row above
        if (PipeOffset > 0) {
            PipeOffset = static_cast<uint16_t>(PipeOffset - 2);
            PutCell(PipeOffset, ' ');
        }
        break;
    case 0x0A: PipeOffset = static_cast<uint16_t>(PipeOffset + kRowBytes); break;
    case 0x0D: PipeOffset = static_cast<uint16_t>(PipeOffset - PipeOffset % kRowBytes); break;
    default:  // every other byte, control characters too, is a glyph; column 80 runs on
        PutCell(PipeOffset, c);
        PipeOffset = static_cast<uint16_t>(PipeOffset + 2);
        break;
    }
    // Row 25 is the bottom in every mode: reaching row 26 scrolls rows 1 to 25 only.
    if (PipeOffset / kRowBytes == kRow26) {
        ScrollWindowUp(1, 1, 25, 80);
        bool lineMove = c == 0x0A || c == 0x0D;
        PipeOffset    = static_cast<uint16_t>(PipeOffset - (lineMove ? kRowBytes : 2));
    }
}

// Writes `count` characters at PipeOffset with no code handling.
void PipeWriteRaw(const uint8_t* chars, int count)
{
    for (int i = 0; i < count; ++i) {
        PipeRawChar(chars[i]);
    }
}

// Acts on the (already upper-cased) characters after a bar. Returns false when
// they are no code: the bar has then been printed and the caller reads them on
// as text.
bool PipeCode(const uint8_t* code, int length)
{
    if (length == 2 && code[0] == 'C' && code[1] == 'S') {
        ClearTextScreen();  // PipeOffset stays: the text after it goes where it would have
        return true;
    }
    if (length == 2 && code[0] == 'L' && code[1] == 'F') {
        PipeOffset = static_cast<uint16_t>(PipeOffset + kRowBytes - PipeOffset % kRowBytes);
        return true;
    }
    if (length == 2) {
        int high = CodeDigit(code[0]);
        int low  = CodeDigit(code[1]);
        if (high != -2 && low != -2) {
            if (high >= 0) {
                PipeAttr = static_cast<uint8_t>((PipeAttr & 0x0F) | (high << 4));
            }
            if (low >= 0) {
                PipeAttr = static_cast<uint8_t>((PipeAttr & 0xF0) | low);
            }
            return true;
        }
    }
    constexpr uint8_t kBar = '|';
    PipeWriteRaw(&kBar, 1);
    return false;
}

}  // namespace

void PipeInit()
{
    PipeAttr   = 0x07;
    PipeOffset = 0;
    PrimitivesInit();
}

void PipeWrite(const ShortString<255>& s)
{
    if (s.Empty()) {
        return;
    }
    PipeOffset = static_cast<uint16_t>((CursorRow() - 1) * kRowBytes + (CursorCol() - 1) * 2);
    int i      = 0;
    while (i < s.length) {
        int run = i;
        while (run < s.length && s.chars[static_cast<std::size_t>(run)] != '|') {
            ++run;
        }
        PipeWriteRaw(s.chars.data() + i, run - i);
        i = run;
        if (i == s.length) {
            break;
        }
        uint8_t code[2] = {};
        int length      = 0;
        while (length < 2 && i + 1 + length < s.length) {
            code[length] = UpperCase(s.chars[static_cast<std::size_t>(i + 1 + length)]);
            ++length;
        }
        // A code that is no code gives its characters back untouched, case included:
        // reading resumes right after the bar, so a bar among them starts a code in turn.
        i += PipeCode(code, length) ? 1 + length : 1;
    }
    SetCursorRC(static_cast<uint16_t>(PipeOffset / kRowBytes + 1),
                static_cast<uint16_t>((PipeOffset % kRowBytes) / 2 + 1));
}

void PipeWriteLn(const ShortString<255>& s)
{
    PipeWrite(s);
    PipeWrite("\r\n");
}
