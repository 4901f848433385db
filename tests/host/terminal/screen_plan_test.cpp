/*
 * Planned terminal output is fed to a modelled terminal, which must then show the frame the output
 * was planned from. The fixture's Plan builds the frame, plans the bytes and feeds the model, in
 * that order. Frame, state and model live on between calls, so a second Plan in a test checks an
 * incremental update over what the first left behind. Size, character set and colour mode have to
 * be set before the first Plan, and state and model have to start afresh together. The notice and
 * leave-rows tests call their planners directly.
 */
#include "host/cp437.h"
#include "host/terminal/screen_plan.h"
#include "test_snapshot.h"
#include "vt_model.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace host::terminal {
namespace {

using testing::PutText;
using testing::StandardSnapshot;

// Checks that the modelled terminal shows the frame; returns the first
// difference, or an empty string.
std::string Difference(const vt::Model& m, const Frame& f, Charset charset = Charset::CharsetUtf8)
{
    for (int row = 0; row < f.rows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const Cell& want    = f.At(row, col);
            const vt::Cell& got = m.At(row, col);
            // UTF-8 output is compared as Unicode, the other two sets as single bytes. The inner
            // cast keeps the value within 0 to 255, so a byte such as DBh cannot turn into a huge
            // char32_t through sign extension.
            char32_t glyph =
                charset == Charset::CharsetUtf8
                    ? Cp437ToUnicode(want.ch)
                    : static_cast<char32_t>(static_cast<uint8_t>(
                          charset == Charset::CharsetAscii ? GlyphAsciiStandIn(want.ch) : want.ch));
            // Every cell in its own colours: a stale one would show as a
            // stripe beside a full block.
            bool ok = got.glyph == glyph && got.fg == want.fg && got.bg == want.bg;
            if (!ok) {
                return "cell " + std::to_string(row) + "," + std::to_string(col);
            }
        }
    }
    if (f.cursorVisible != m.CursorShown()) {
        return "cursor visibility";
    }
    // A hidden cursor may be parked anywhere, so its position counts only while it is shown.
    if (f.cursorVisible && (m.CursorRow() != f.cursorRow || m.CursorCol() != f.cursorCol)) {
        return "cursor position";
    }
    // Output the model could not interpret fails the check even when all cells and the cursor
    // match.
    return m.Unknown().empty() ? "" : "unknown output " + m.Unknown();
}

// A tall picture in text memory with a window of rows onto it, as the
// viewer's virtual screen is.
struct Tall {
    // Two bytes per cell, character then attribute, so a row of 80 cells takes 160 bytes.
    std::vector<uint8_t> text;
    explicit Tall(int rows, uint32_t seed) : text(static_cast<size_t>(rows) * 160)
    {
        std::mt19937 rng(seed);
        // The space is listed twice to make blanks twice as likely as any other glyph, 2 in 11.
        const uint8_t glyphs[] = {' ', ' ', 0xDB, 0xB0, 0xB1, 0xB2, 0xDC, 0xDF, 'A', 'z', 0xC4};
        for (size_t i = 0; i < text.size(); i += 2) {
            text[i]     = glyphs[rng() % sizeof glyphs];
            // Bit 7 stays clear, so no cell of the picture blinks unless a test writes one.
            text[i + 1] = static_cast<uint8_t>(rng() % 128);
        }
    }
    void Window(Snapshot& s, int top) const
    {
        // There is no bounds check: top + s.rows must not exceed the rows the picture was built
        // with.
        std::copy_n(text.begin() + top * 160, s.rows * 160, s.text.begin());
        // The start address counts cells, not bytes: top 10 gives 800, although the text above
        // begins at byte 1600.
        s.startAddress = static_cast<uint16_t>(top * 80);
    }
};

class Planner : public ::testing::Test {
  protected:
    // Runs one screen update as a whole and returns the bytes written, so that a test can also
    // judge their number. An empty result means the terminal already shows the frame.
    std::string Plan(const Snapshot& s, bool blinkOn = true)
    {
        FrameOptions fo;
        // The frame holds colours as codes of this mode, for example 231 for white with 256
        // colours, and Difference compares those codes with the model's. Frame and plan therefore
        // need the same mode.
        fo.colour       = options.colour;
        fo.blockAsSpace = options.charset == Charset::CharsetAscii;
        fo.maxRows      = termRows;
        FrameBuild(s, blinkOn, fo, *frame);
        std::string out;
        PlanFrame(*frame, options, termRows, state, out);
        model.Feed(out, options.charset == Charset::CharsetCp437);
        return out;
    }

    PlanOptions options;
    int termRows = 25;
    // What the planner remembers of the terminal. It has to describe the same screen as the model:
    // replacing just one of them would make the planner skip cells that the model does not show.
    TermState state;
    std::unique_ptr<Frame> frame = std::make_unique<Frame>();
    vt::Model model{80, 25};
};

TEST_F(Planner, FirstFrameRepaintsThenNothingChangedWritesNothing)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 0, 0, "quibview", 0x1F);
    PutText(s, 24, 70, "status", 0x70);
    std::string first = Plan(s);
    EXPECT_EQ(Difference(model, *frame), "");
    EXPECT_EQ(Plan(s), "");
    PutText(s, 10, 40, "x", 0x0E);
    std::string one = Plan(s);
    EXPECT_EQ(Difference(model, *frame), "");
    // One changed cell needs little more than a cursor move, its colours and the character; the
    // bound catches a rewrite of the row or screen.
    EXPECT_LT(one.size(), 40u) << one;
}

TEST_F(Planner, OneRowScrollCostsAboutOneRow)
{
    Tall tall(120, 7);
    Snapshot s = StandardSnapshot();
    tall.Window(s, 10);
    std::string full = Plan(s);
    EXPECT_EQ(Difference(model, *frame), "");
    struct Step {
        const char* name;
        int top;
    };
    // Each top is absolute, so the moves are +1, +1, -1, +3 and -2 rows from the starting top of
    // 10.
    const Step steps[] = {
        {     "down one", 11},
        {"down one more", 12},
        {       "up one", 11},
        {   "down three", 14},
        {       "up two", 12}
    };
    for (const Step& step : steps) {
        tall.Window(s, step.top);
        std::string out = Plan(s);
        EXPECT_EQ(Difference(model, *frame), "") << step.name;
        int rows = std::abs(step.top - 10);
        (void)rows;
        // A move of three rows brings in 3 new rows of 25, about an eighth of the screen, so a
        // quarter of a full repaint leaves room for the scroll commands and colour changes.
        EXPECT_LT(out.size(), full.size() / 4)
            << step.name << ": " << out.size() << " of " << full.size();
    }
}

TEST_F(Planner, ScrollRegionKeepsATallerTerminalsRowsBelow)
{
    termRows = 40;
    model    = vt::Model(80, 40);
    Tall tall(120, 11);
    Snapshot s = StandardSnapshot();
    tall.Window(s, 0);
    Plan(s);
    // Consecutive tops invite a scroll at each step. The last one, 29, reads up to row 53 of the
    // picture's 120.
    for (int top = 1; top < 30; ++top) {
        tall.Window(s, top);
        Plan(s);
        ASSERT_EQ(Difference(model, *frame), "") << "top " << top;
    }
    // Without a scroll region the whole 40-row terminal would move and picture rows could end up
    // below the frame. These rows must stay as blank as they began.
    for (int row = 25; row < 40; ++row) {
        for (int col = 0; col < 80; ++col) {
            ASSERT_EQ(model.At(row, col).glyph, U' ') << row << "," << col;
        }
    }
}

TEST_F(Planner, PaletteFadeRedrawsColoursOnly)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 3, 0, "A faded line of text", 0x1E);
    PutText(s, 4, 0, std::string(80, '\xdb'), 0x04);
    Plan(s);
    for (int step = 0; step < 16; ++step) {
        for (auto& v : s.dac) {
            // Integer division rounds down, so a component goes 63, 59, 55 and so on. Text and
            // attributes stay as they are; just the colours behind them change.
            v = static_cast<uint8_t>(v * 15 / 16);
        }
        Plan(s);
        ASSERT_EQ(Difference(model, *frame), "") << "step " << step;
    }
}

TEST_F(Planner, AFullBlockOverAnotherColourCarriesItsOwnBackground)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 2, 0, "cyan  cyan", 0x3F);
    Plan(s);
    // Columns 4 and 5 are the two spaces between the words, until now on cyan. A full block hides
    // its background, so a planner could be tempted to leave the cyan there; the model's
    // background must become black.
    PutText(s, 2, 4, "\xdb\xdb", 0x87 & 0x7F);  // grey blocks on black
    Plan(s);
    EXPECT_EQ(Difference(model, *frame), "");
    EXPECT_EQ(model.At(2, 4).bg, 0u);
    EXPECT_EQ(model.At(2, 5).bg, 0u);
}

TEST_F(Planner, OneRowShortScrollsAndEditsAsTheFrameSays)
{
    termRows = 24;
    model    = vt::Model(80, 24);
    Tall tall(120, 5);
    // Every ninth row is plain blue, so a 25-row window has two or three of them and the 24-row
    // frame can leave one out. At top 0 that is screen row 0, at top 1 it is screen row 8: the
    // frame then differs from the last one by more than a plain scroll.
    for (int row = 0; row < 120; row += 9) {  // one-colour rows that come and go
        for (int col = 0; col < 80; ++col) {
            tall.text[(row * 80 + col) * 2]     = ' ';
            tall.text[(row * 80 + col) * 2 + 1] = 0x17;
        }
    }
    Snapshot s = StandardSnapshot();
    for (int top = 0; top < 40; ++top) {
        tall.Window(s, top);
        Plan(s);
        ASSERT_EQ(frame->rows, 24);
        ASSERT_EQ(Difference(model, *frame), "") << "top " << top;
    }
}

TEST_F(Planner, BlinkingCellsChangeWithThePhase)
{
    Snapshot s = StandardSnapshot();
    PutText(s, 5, 5, "blink", 0x8E);
    Plan(s, true);
    EXPECT_EQ(model.At(5, 5).glyph, U'b');
    std::string off = Plan(s, false);
    EXPECT_EQ(model.At(5, 5).glyph, U' ');
    // Just the five letters turn into spaces, so the phase change must stay far below a repaint.
    EXPECT_LT(off.size(), 40u);
    Plan(s, true);
    EXPECT_EQ(Difference(model, *frame), "");
}

TEST_F(Planner, RandomChangesAlwaysEndAsTheFrame)
{
    const ColourMode modes[] = {ColourMode::ColourTrue, ColourMode::Colour256,
                                ColourMode::Colour16};
    for (ColourMode mode : modes) {
        options.colour = mode;
        // The blank model and the empty state go together; a state kept from the previous mode
        // would claim cells the new model has never received.
        state          = TermState{};
        model          = vt::Model(80, 25);
        // The fixed seed gives each colour mode the same sequence of changes and makes a failing
        // step repeatable.
        std::mt19937 rng(42);
        Tall tall(200, 3);
        Snapshot s = StandardSnapshot();
        int top    = 50;
        tall.Window(s, top);
        for (int i = 0; i < 400; ++i) {
            switch (rng() % 6) {
            case 0:
            // Moves by -3 to +3 rows. The limit of 175 keeps the window inside the picture, as 175
            // + 25 = 200.
            case 1: top = std::clamp(top + static_cast<int>(rng() % 7) - 3, 0, 175); break;
            case 2:
                for (int k = 0; k < 8; ++k) {
                    // The cell may lie outside the window and show up in a later scroll. Full
                    // random bytes also bring in control codes and the blink bit.
                    int at                = static_cast<int>(rng() % (200 * 80));
                    tall.text[at * 2]     = static_cast<uint8_t>(rng());
                    tall.text[at * 2 + 1] = static_cast<uint8_t>(rng());
                }
                break;
            case 3: s.dac[rng() % 768] = static_cast<uint8_t>(rng() % 64); break;
            case 4:
                s.cursorEnabled = rng() % 2 == 0;
                // Counted from the current top, within 25 * 80 = 2000 cells. Later scrolls do not
                // move the address, so the cursor can drift off the screen.
                s.cursorAddress = static_cast<uint16_t>(top * 80 + rng() % 2000);
                s.cursorStart   = static_cast<uint8_t>(rng() % 2 == 0 ? 0 : 14);
                s.cursorEnd     = 15;
                break;
            default: s.blinkEnabled = rng() % 2 == 0; break;
            }
            // Edits go to the tall picture, so they reach the snapshot only through this copy,
            // which also sets the start address to the new top.
            tall.Window(s, top);
            Plan(s, rng() % 2 == 0);
            ASSERT_EQ(Difference(model, *frame), "") << "step " << i;
        }
    }
}

TEST_F(Planner, TwoFiftySixColoursAndAsciiStandIns)
{
    options.colour  = ColourMode::Colour256;
    options.charset = Charset::CharsetAscii;
    Snapshot s      = StandardSnapshot();
    PutText(s, 0, 0, "\xc9\xcd\xbb \xdb", 0x1F);
    std::string out = Plan(s);
    // Attribute 1Fh is white on blue, which are 231 and 19 in the 256-colour table, and both go
    // out in one sequence.
    EXPECT_NE(out.find("\x1b[38;5;231;48;5;19m"), std::string::npos);
    EXPECT_EQ(Difference(model, *frame, Charset::CharsetAscii), "");
    EXPECT_EQ(model.At(0, 0).glyph, U'+');
    EXPECT_EQ(model.At(0, 1).glyph, U'=');
    EXPECT_EQ(model.At(0, 4).bg, 231u);  // the block as a space in its colour
}

TEST_F(Planner, RawCodePage437Bytes)
{
    options.charset = Charset::CharsetCp437;
    Snapshot s      = StandardSnapshot();
    PutText(s, 0, 0, "\xc9\xcd\x01", 0x1F);
    std::string out = Plan(s);
    // The line-drawing bytes go out unchanged, but 01h would be a control code to the terminal, so
    // a letter takes its place.
    EXPECT_NE(out.find("\xc9\xcd"
                       "o"),
              std::string::npos);
}

TEST_F(Planner, CursorFollowsThePc)
{
    Snapshot s      = StandardSnapshot();
    s.cursorEnabled = true;
    s.cursorStart   = 14;
    s.cursorEnd     = 15;
    s.cursorAddress = 12 * 80 + 7;
    std::string out = Plan(s);
    EXPECT_TRUE(model.CursorShown());
    EXPECT_EQ(model.CursorRow(), 12);
    EXPECT_EQ(model.CursorCol(), 7);
    EXPECT_NE(out.find("\x1b[3 q"), std::string::npos);  // underline
    s.cursorEnabled = false;
    // Nothing else changed, so the sequence that hides the cursor has to be the entire output.
    EXPECT_EQ(Plan(s), "\x1b[?25l");
    EXPECT_FALSE(model.CursorShown());
}

TEST(PlanNotice, SaysSoInTheMiddle)
{
    TermState state;
    std::string out;
    PlanNotice(40, 10, state, out);
    vt::Model m(40, 10);
    m.Feed(out);
    std::string row4, row5;
    for (int col = 0; col < 40; ++col) {
        row4 += static_cast<char>(m.At(4, col).glyph);
        row5 += static_cast<char>(m.At(5, col).glyph);
    }
    // The text has 22 characters, which leaves 18 columns, 9 on each side. The two lines take rows
    // 4 and 5 of 0 to 9.
    EXPECT_EQ(row4, "         The terminal is 40x10.         ");
    EXPECT_EQ(row5, "     Please make it at least 80x24.     ");
    // The notice is not a frame, so the state must not pass for a record of one.
    EXPECT_FALSE(state.valid);
    EXPECT_FALSE(m.CursorShown());
}

std::unique_ptr<Frame> Built(const Snapshot& s)
{
    auto f = std::make_unique<Frame>();
    FrameBuild(s, true, FrameOptions{}, *f);
    return f;
}

TEST(PlanLeaveRows, RowsAboveTheCursorStandAboveThePrompt)
{
    // quibview's exit: a picture on rows 1 to 7, the cursor on row 8.
    Snapshot s = StandardSnapshot();
    for (int row = 0; row < 7; ++row) {
        PutText(s, row, 2, "exit picture row " + std::to_string(row + 1), 0x0B);
    }
    std::string out;
    // The temporary frame from Built lives until the end of this statement, long enough for the
    // call that reads it.
    PlanLeaveRows(*Built(s), 7, 80, PlanOptions{}, out);
    vt::Model m(80, 24);
    m.Feed("\x1b[11;1H");  // the terminal's cursor where the program started
    m.Feed(out);
    // The start at 11;1 counts from one, so it is model row 10. Seven picture rows fill 10 to 16
    // and the prompt gets row 17.
    EXPECT_EQ(m.CursorRow(), 17);
    EXPECT_EQ(m.CursorCol(), 0);
    EXPECT_EQ(m.At(10, 2).glyph, U'e');
    EXPECT_EQ(m.At(16, 19).glyph, U'7');
    EXPECT_EQ(m.At(10, 2).fg, 0x55FFFFu);
    // Black explicitly, to the last column: a light terminal shows no holes.
    for (int col : {0, 40, 79}) {
        EXPECT_EQ(m.At(10, col).bg, 0u) << col;
        EXPECT_EQ(m.At(16, col).bg, 0u) << col;
    }
    EXPECT_EQ(m.Unknown(), "");
    // A wider terminal: the rest of each line in the terminal's own colours.
    std::string wide;
    PlanLeaveRows(*Built(s), 7, 100, PlanOptions{}, wide);
    vt::Model w(100, 24);
    // Old text across the first line, then back to column 0, shows that the part beyond column 79
    // is erased and not just skipped.
    w.Feed(std::string(100, 'o') + "\r");
    w.Feed(wide);
    EXPECT_EQ(w.At(0, 79).bg, 0u);
    EXPECT_EQ(w.At(0, 80).bg, vt::kDefault);
    EXPECT_EQ(w.At(0, 80).glyph, U' ');
}

TEST(PlanLeaveRows, BlankRowsAboveTheFirstWrittenOneAreLeftAlone)
{
    // quib-app's banner on the row the cursor was on; blank rows above keep
    // whatever the terminal had there.
    Snapshot s = StandardSnapshot();
    PutText(s, 9, 0, "banner", 0x0F);
    std::string out;
    PlanLeaveRows(*Built(s), 10, 80, PlanOptions{}, out);
    // Rows 0 to 8 are blank and skipped, so row 9 alone is written and ends in the single line
    // break.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    std::string none;
    PlanLeaveRows(*Built(StandardSnapshot()), 10, 80, PlanOptions{}, none);
    EXPECT_EQ(none, "");
    // The string is still empty from the call before, so it shows that zero rows add nothing
    // either.
    PlanLeaveRows(*Built(s), 0, 80, PlanOptions{}, none);
    EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace host::terminal
