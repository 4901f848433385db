// The pipe-code writer on arbitrary text from an arbitrary cursor position
// and attribute: the first two bytes place the cursor, the third is
// PipeAttr, the rest is written in short strings of up to 255 bytes.
#include "fuzz_pc.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzPowerOn();
    if (size < 3) {
        return 0;
    }
    SetCursorRC(data[0] % 25 + 1, data[1] % 80 + 1);
    PipeAttr = data[2];
    for (size_t at = 3; at < size; at += 255) {
        ShortString<255> text;
        for (size_t i = at; i < size && i < at + 255; ++i) {
            text.Append(data[i]);
        }
        PipeWrite(text);
    }
    return 0;
}
