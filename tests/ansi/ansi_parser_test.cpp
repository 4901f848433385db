/*
 * Feeds escape sequences to the interpreter and compares the cursor, the attribute, the parser
 * state and the cells in text memory with what is expected. The parser keeps its state, its
 * collected parameters and the saved position between calls, so a case begins with Start, which
 * runs AnsiInit, zeroes the text and places the cursor. Feed then passes the input on in pieces of
 * at most 255 characters. The later tests rely on that lasting state: they cut sequences at call
 * borders and expect the same result.
 */
#include "ansi/ansi_parser.h"
#include "ansi/ansi_screen.h"
#include "interpreter_fixture.h"
#include "textui/console.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class AnsiParserTest : public InterpreterTest {};

const std::string E = "\x1b";

// One sequence with the state before and after it. Attributes are text mode bytes: 1;33;44 on 07h
// gives 1Eh, bright yellow on blue, and a following 7 swaps the two colours and drops bright,
// giving 61h.
struct Case {
    const char* name;
    uint16_t col, row;
    uint8_t attr;
    std::string input;
    uint16_t endCol, endRow;
    uint8_t endAttr;
    std::string printed;  // the glyphs expected from the start cell on
};

// The formatter's array alignment trips over rows of different shapes.
// clang-format off
const Case cases[] = {
    {"ESC[m resets", 10, 10, 0x9E, E + "[m", 10, 10, 0x07, ""},
    {"ESC[0m resets", 10, 10, 0x9E, E + "[0m", 10, 10, 0x07, ""},
    {"ESC[1;33;44m", 10, 10, 0x07, E + "[1;33;44m", 10, 10, 0x1E, ""},
    {"ESC[7m after it", 10, 10, 0x07, E + "[1;33;44m" + E + "[7m", 10, 10, 0x61, ""},
    {"blink on and off", 10, 10, 0x1E, E + "[5m" + E + "[0m", 10, 10, 0x07, ""},
    {"blink on", 10, 10, 0x07, E + "[5m", 10, 10, 0x87, ""},
    {"ESC[H", 10, 10, 0x07, E + "[H", 1, 1, 0x07, ""},
    {"ESC[;5H", 10, 10, 0x07, E + "[;5H", 5, 1, 0x07, ""},
    {"ESC[30;90H clamps", 10, 10, 0x07, E + "[30;90H", 80, 25, 0x07, ""},
    {"ESC[7H", 10, 10, 0x07, E + "[7H", 1, 7, 0x07, ""},
    {"ESC[7;10f", 10, 10, 0x07, E + "[7;10f", 10, 7, 0x07, ""},
    {"ESC[0;0H", 10, 10, 0x07, E + "[0;0H", 1, 1, 0x07, ""},
    {"ESC[3;4;5H extra ignored", 10, 10, 0x07, E + "[3;4;5H", 4, 3, 0x07, ""},
    {"H cannot reach below 25", 10, 40, 0x07, E + "[40;1H", 1, 25, 0x07, ""},
    {"ESC[5C from 78", 78, 3, 0x07, E + "[5C", 80, 3, 0x07, ""},
    {"ESC[10D from 4", 4, 3, 0x07, E + "[10D", 1, 3, 0x07, ""},
    {"ESC[C", 4, 3, 0x07, E + "[C", 5, 3, 0x07, ""},
    {"ESC[0D", 4, 3, 0x07, E + "[0D", 3, 3, 0x07, ""},
    {"ESC[B from row 40", 7, 40, 0x07, E + "[B", 7, 25, 0x07, ""},
    {"ESC[2B", 7, 5, 0x07, E + "[2B", 7, 7, 0x07, ""},
    {"ESC[A on row 1", 7, 1, 0x07, E + "[A", 7, 1, 0x07, ""},
    {"ESC[0A", 7, 5, 0x07, E + "[0A", 7, 4, 0x07, ""},
    {"ESC[9A", 7, 5, 0x07, E + "[9A", 7, 1, 0x07, ""},
    {"A keeps a row below 25", 7, 40, 0x07, E + "[2A", 7, 38, 0x07, ""},
    {"ESC[?7h", 10, 10, 0x07, E + "[?7h", 10, 10, 0x07, ""},
    {"? among parameters", 10, 10, 0x07, E + "[1?;3?1m", 10, 10, 0x0C, ""},
    {"ESC and another character", 10, 10, 0x07, E + "x", 10, 10, 0x07, ""},
    {"ESC x then text", 10, 10, 0x07, E + "xA", 11, 10, 0x07, "A"},
    {"ESC ESC[1m", 10, 10, 0x07, E + E + "[1m", 13, 10, 0x07, "[1m"},
    {"CR abandons a sequence", 10, 10, 0x1F, E + "[1\rX", 11, 10, 0x1F, "X"},
    {"LF abandons a sequence", 10, 10, 0x1F, E + "[1\nX", 11, 10, 0x1F, "X"},
    {"TAB abandons a sequence", 10, 10, 0x07, E + "[1\tX", 11, 10, 0x07, "X"},
    {"ESC abandons a sequence", 10, 10, 0x07, E + "[1" + E + "[2CX", 14, 10, 0x07, "[2CX"},
    {"ESC[5n ends with no effect", 10, 10, 0x07, E + "[5nA", 11, 10, 0x07, "A"},
    {"ESC[2h ends with no effect", 10, 10, 0x07, E + "[2hA", 11, 10, 0x07, "A"},
    {"huge count down", 3, 3, 0x07, E + "[99999B", 3, 25, 0x07, ""},
    {"huge count up", 3, 3, 0x07, E + "[99999A", 3, 1, 0x07, ""},
    {"huge count forward", 3, 3, 0x07, E + "[99999C", 80, 3, 0x07, ""},
    {"huge count back", 3, 3, 0x07, E + "[99999D", 1, 3, 0x07, ""},
    {"huge position", 3, 3, 0x07, E + "[99999;99999H", 80, 25, 0x07, ""},
    {"32768 forward", 3, 3, 0x07, E + "[32768C", 80, 3, 0x07, ""},
    {"huge colour ignored", 3, 3, 0x1E, E + "[40000m", 3, 3, 0x1E, ""},
    {"save and restore", 10, 10, 0x07,
     E + "[3;4H" + E + "[s" + E + "[10;20Hxy" + E + "[u", 4, 3, 0x07, ""},
    {"restore keeps a row below 25", 10, 40, 0x07, E + "[s" + E + "[H" + E + "[u", 10, 40, 0x07,
     ""},
    {"restore before any save", 10, 10, 0x07, E + "[u", 0, 0, 0x07, ""},
    {"255 parameter characters kept", 10, 10, 0x1E, E + "[" + std::string(254, '0') + "5m", 10, 10,
     0x9E, ""},
    {"the 256th is dropped", 10, 10, 0x1E, E + "[" + std::string(255, '0') + "5m", 10, 10, 0x07,
     ""},
    {"a long list", 10, 10, 0x07, E + "[" + std::string(100, ';') + "1;31m", 10, 10, 0x0C, ""},
};
// clang-format on

TEST_F(AnsiParserTest, SequencesActByTheirFinal)
{
    for (const Case& c : cases) {
        // Besides placing the cursor, this forgets the position an earlier case saved. The case
        // that restores before any save expects column 0, row 0 although the case before it saved
        // row 40.
        Start(c.col, c.row, c.attr);
        // The two inputs of about 255 parameter characters are longer than one call, so their
        // sequences also cross a call border. With 254 zeros the 5 is the 255th character and
        // turns blink on; with 255 zeros it is dropped, the number reads as 0 and the attribute
        // resets to 07h.
        Feed(c.input);
        EXPECT_EQ(AnsiCol, c.endCol) << c.name << ": " << Show(c.input);
        EXPECT_EQ(AnsiRow, c.endRow) << c.name << ": " << Show(c.input);
        EXPECT_EQ(ConsoleAttr(), c.endAttr) << c.name << ": " << Show(c.input);
        // Whether a sequence took effect, was ignored or was abandoned, the parser must be back in
        // text with no parameters left over, or they would leak into the next sequence.
        EXPECT_EQ(AnsiParseState, AnsiState::Text) << c.name;
        EXPECT_TRUE(AnsiParams.Empty()) << c.name;
        // The printed glyphs, then an untouched cell.
        std::string got;
        // Runs one cell past the expected glyphs. Start zeroed the text, so that cell must still
        // read 0, and a case that prints nothing checks that its start cell was not written.
        for (size_t i = 0; i <= c.printed.size(); ++i) {
            got += static_cast<char>(CellChar(static_cast<uint16_t>(c.col + i), c.row));
        }
        EXPECT_EQ(got, c.printed + std::string(1, '\0')) << c.name << ": " << Show(c.input);
    }
}

TEST_F(AnsiParserTest, EraseFinalsIgnoreTheirParameters)
{
    const char* const displays[] = {"[J", "[2J", "[1J", "[0J"};
    for (const char* seq : displays) {
        Start(30, 20, 0x07);
        // The fill has to follow Start, which zeroes the text. Row 26 is filled as well, to show
        // where the erase stops.
        FillRows(1, 26, 'x', 0x4E);
        // The colours come from a sequence of their own, so the blanks must take the attribute in
        // force at the erase, 1Eh, and not the 4Eh of the fill.
        Feed(E + "[1;33;44m" + E + seq);
        EXPECT_EQ(CellChar(1, 1), ' ') << seq;
        EXPECT_EQ(CellAttr(80, 25), 0x1E) << seq;
        EXPECT_EQ(CellChar(80, 25), ' ') << seq;
        EXPECT_EQ(CellChar(1, 26), 'x') << seq << ": row 26 is below the visible screen";
        EXPECT_EQ(AnsiCol, 1) << seq;
        EXPECT_EQ(AnsiRow, 1) << seq;
    }
    const char* const lines[] = {"[K", "[1K", "[2K"};
    for (const char* seq : lines) {
        // Row 30 lies below the visible screen, yet the line erase works there. With any of the
        // three parameters it blanks columns 75 to 80 and leaves column 74 alone, so 1 and 2 do
        // not select another part of the line.
        Start(75, 30, 0x07);
        FillRows(30, 30, 'x', 0x4E);
        Feed(E + seq);
        EXPECT_EQ(CellChar(74, 30), 'x') << seq;
        EXPECT_EQ(CellChar(75, 30), ' ') << seq;
        EXPECT_EQ(CellChar(80, 30), ' ') << seq;
        EXPECT_EQ(CellAttr(80, 30), 0x07) << seq;
        EXPECT_EQ(AnsiCol, 75) << seq;
    }
}

TEST_F(AnsiParserTest, TextAfterABareRestoreIsNotStored)
{
    Start(10, 10, 0x07);
    std::string before = Segment();
    // With nothing saved the restore goes to column 0, row 0, where glyphs move the cursor but
    // reach no cell. The six letters take columns 0 to 5 and leave the cursor on column 6.
    Feed(E + "[uhidden");
    EXPECT_EQ(Segment(), before);
    EXPECT_EQ(AnsiRow, 0);
    // Text flow brings the cursor back onto row 1: column 0 counts as a column.
    Feed(std::string(75, '.') + "seen");
    // The 75 dots used up columns 6 to 80 of row 0, so the wrap put the next glyph on column 1 of
    // row 1.
    EXPECT_EQ(CellChar(1, 1), 's');
    EXPECT_EQ(AnsiRow, 1);
}

TEST_F(AnsiParserTest, StateOutlivesAFile)
{
    // An open sequence and the saved position stay for the next text.
    Start(10, 10, 0x07);
    Feed(E + "[s" + E + "[1;3");
    EXPECT_EQ(AnsiParseState, AnsiState::InSequence);
    AnsiGotoXY(1, 1);  // as the viewer does before the next file
    // The waiting "1;3" and this "1" join to 1;31, bright red, so the A is stored with 0Ch. The
    // restore then returns to the position saved before the cursor was moved.
    Feed("1mA" + E + "[u");
    EXPECT_EQ(CellChar(1, 1), 'A');
    EXPECT_EQ(CellAttr(1, 1), 0x0C);
    EXPECT_EQ(AnsiCol, 10);
    EXPECT_EQ(AnsiRow, 10);
}

// A stream that exercises every state, fed whole, in two calls split at
// every position, and one character a call: the screen and the
// interpreter end the same.
TEST_F(AnsiParserTest, ASplitSequenceActsAsIfItCameWhole)
{
    const std::string stream = "Hi " + E + "[1;33;44mthere" + E + "[s" + E + "[5;10H" + E +
                               "[?7h\tX" + E + "[2C" + E + "x" + E + "[u" + E + "[7mY\r\n" + E +
                               "[K" + E + "[0mZ" + E + "[3B" + E + "[1" + "\r" + "W";
    struct Result {
        std::string segment;
        uint16_t col, row, maxRow;
        uint8_t attr;
    };
    // Starts afresh for each way of cutting the stream and returns all that is compared. Feed
    // makes no call for an empty piece, so a split at 0 or at the very end is the same as feeding
    // the stream whole.
    auto run = [&](size_t split, bool perChar) {
        Start(1, 1, 0x07);
        if (perChar) {
            for (char ch : stream) {
                AnsiWrite(ShortString<255>(std::string_view(&ch, 1)));
            }
        } else {
            Feed(stream.substr(0, split));
            Feed(stream.substr(split));
        }
        return Result{Segment(), AnsiCol, AnsiRow, AnsiMaxRow, ConsoleAttr()};
    };
    Result whole = run(stream.size(), false);
    for (size_t split = 0; split <= stream.size(); ++split) {
        Result r = run(split, false);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 64 KiB strings on a
        // mismatch.
        EXPECT_TRUE(r.segment == whole.segment) << "split at " << split;
        EXPECT_EQ(r.col, whole.col) << "split at " << split;
        EXPECT_EQ(r.row, whole.row) << "split at " << split;
        EXPECT_EQ(r.maxRow, whole.maxRow) << "split at " << split;
        EXPECT_EQ(r.attr, whole.attr) << "split at " << split;
    }
    Result single = run(0, true);
    EXPECT_TRUE(single.segment == whole.segment);
    EXPECT_EQ(single.col, whole.col);
    EXPECT_EQ(single.row, whole.row);
}

TEST_F(AnsiParserTest, AnEmptyWriteDoesNothing)
{
    Start(10, 10, 0x07);
    Feed(E + "[1");
    std::string before = Segment();
    // Called directly, since Feed would never pass an empty string on. The open sequence and its
    // "1" must survive the call.
    AnsiWrite(ShortString<255>());
    EXPECT_EQ(Segment(), before);
    EXPECT_EQ(AnsiParseState, AnsiState::InSequence);
    EXPECT_EQ(AnsiParams, "1");
}

}  // namespace
