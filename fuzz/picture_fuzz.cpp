// The picture loader and the interpreter on arbitrary bytes. The first byte
// picks the way in: bit 0 the view mode (80x25, 80x50), bit 1 a file read by
// LoadPictureFile as the viewer reads it, or the bytes handed to AnsiWrite in
// pieces cut wherever the next byte says, so sequences split anywhere; bit 2
// the SAUCE-aware viewer's tall buffer instead of text memory, and the
// display the file's SAUCE record asks for.
#include "ansi/ansi_parser.h"
#include "ansi/ansi_screen.h"
#include "dos/runtime.h"
#include "fuzz_pc.h"
#include "textui/console.h"
#include "viewer/picture_loader.h"
#include "viewer/sauce_flags.h"
#include "viewer/tall_picture.h"
#include "viewer/viewer_state.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzPowerOn();
    uint8_t how      = size > 0 ? data[0] : 0;
    ConsoleMode mode = (how & 1) != 0 ? ConsoleMode::Text80x50 : ConsoleMode::Text80x25;
    ClearVideoMemory();
    AnsiInit();
    bool tall = (how & 4) != 0 && TallOpen();
    if (tall) {
        TallClear();
        AnsiUseBuffer(TallSegment(), kTallRows);
    }
    if ((how & 2) == 0) {
        fuzz::FuzzWriteFile("PICTURE.ANS", data + (size > 0), size - (size > 0));
        SauceDisplayOfFile("PICTURE.ANS");
        LoadPictureFile("PICTURE.ANS", mode, tall ? kTallRows : kViewerRowLimit);
    } else {
        ConsoleSetMode(mode);
        AnsiGotoXY(1, 1);
        for (size_t at = 1; at < size;) {
            size_t piece = data[at++] % 255 + 1;  // the cut, then that many bytes
            ShortString<255> chunk;
            for (; piece > 0 && at < size; --piece) {
                chunk.Append(data[at++]);
            }
            AnsiWrite(chunk);
        }
    }
    if (tall) {
        AnsiUseTextMemory();
        TallShowRows(AnsiMaxRow - kRingRows / 2, AnsiMaxRow + kRingRows / 2);
        TallClose();
    }
    return 0;
}
