#include "viewer/picture_loader.h"

#include "ansi/ansi_parser.h"
#include "ansi/ansi_screen.h"
#include "textui/primitives.h"
#include "textui/short_string.h"

namespace {

constexpr uint8_t kFormFeed       = 12;
constexpr uint8_t kChunkSpace     = 32;
constexpr uint8_t kChunkColourEnd = 'm';  // the last byte of a colour sequence

}  // namespace

void LoadPicture(TextFile& file, uint16_t rowLimit)
{
    // Bytes taken from the file, the CR LF of a line end counted as two so
    // that the count never falls short of what was read.
    uint32_t taken = 0;
    while (!TextEof(file) && AnsiMaxRow < rowLimit && taken < kPictureByteLimit) {
        ShortString<255> chunk;
        uint8_t c = 0;
        do {
            c = TextReadByte(file);
            ++taken;
            if (c != kFormFeed) {
                chunk.Append(c);  // bytes beyond the 255th are dropped
            }
        } while (!TextEoln(file) && c != kChunkSpace && c != kChunkColourEnd &&
                 taken < kPictureByteLimit);
        AnsiWrite(chunk);
        // The viewer's own row step at a line end; the highest row follows
        // only when the interpreter next writes.
        if (TextEoln(file) && !TextEof(file)) {
            TextSkipLineEnd(file);
            taken += 2;
            ++AnsiRow;
            AnsiCol = 1;
        }
    }
}

LoadedPicture LoadPictureFile(std::string_view name, ConsoleMode mode, uint16_t rowLimit)
{
    // The mode set shows the cursor again, so it is hidden after it; hidden
    // before, it would blink over the top left corner of the picture.
    ConsoleSetMode(mode);
    HideCursor();
    TextFile file;
    // A file that cannot be opened reads as empty: a blank screen.
    TextReset(file, name);
    ConsoleTextColor(7);
    ConsoleTextBackground(0);
    AnsiMaxRow = 0;
    AnsiGotoXY(1, 1);
    AnsiRearmBell();  // one bell a picture at most
    LoadPicture(file, rowLimit);
    LoadedPicture loaded;
    loaded.highestRow = AnsiMaxRow;
    loaded.wholeFile  = TextEof(file);
    TextClose(file);
    return loaded;
}
