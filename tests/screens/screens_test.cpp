/*
 * Draws each crunched screen into text memory and compares the cells with the art sources and with
 * hand-written expectations. Draw first fills the memory with a marker value and then decodes one
 * picture, so the helpers can tell written cells from untouched ones. General tests loop over the
 * whole picture table for exact decoding, bounds and gaps. The later tests pick one picture by its
 * index and check texts, colours and frames at fixed rows and columns. Text memory is shared
 * state, so a check speaks for the latest Draw.
 */
#include "cruncher/ans_grid.h"
#include "cruncher/crunch.h"
#include "screens/screens.h"
#include "screens/uncrunch.h"
#include "text_memory.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using screens_test::CellAt;
using screens_test::FillTextMemory;
using screens_test::kUntouched;
using screens_test::MakeCell;

// The parent group's name and initials as the pictures show them.
constexpr std::string_view kGroupFirst  = "cobalt";
constexpr std::string_view kGroupSecond = "lantern";
constexpr std::string_view kInitials    = "CL";

// One drawing to test. The tests below choose entries of the table by position, such as 4 and 5
// for the browser screen, so inserting or reordering entries shifts what they check.
struct Picture {
    const char* name;
    const char* source;  // in src/screens/art
    const CrunchedScreen* screen;
    // Byte offset into text memory, two bytes a cell and 160 a row.
    uint16_t destination;
    // Both ends are inclusive: columns 18 to 57 are 40 cells.
    int firstRow, lastRow, firstColumn, lastColumn;  // the area it may write
};

// clang-format off
const Picture pictures[] = {
    {"ExitScreen", "exit_screen.ans", &ExitScreen, kScreenTopLeft, 0, 6, 0, 79},
    {"DeleteConfirmBox", "delete_confirm_box.ans", &DeleteConfirmBox, kScreenBoxOffset, 3, 12, 18, 57},
    {"FileMaskBox", "file_mask_box.ans", &FileMaskBox, kScreenBoxOffset, 3, 12, 18, 57},
    {"HelpScreen", "help_screen.ans", &HelpScreen, kScreenBelowPage, 24, 46, 0, 79},
    {"BrowserScreen", "browser_screen.ans", &BrowserScreen, kScreenTopLeft, 0, 22, 0, 79},
    {"BrowserScreen below the page", "browser_screen.ans", &BrowserScreen, kScreenBelowPage, 24, 46, 0, 79},
    {"AppTitleScreen", "app_title_screen.ans", &AppTitleScreen, kScreenTopLeft, 0, 23, 0, 79},
    {"AppFormScreen", "app_form_screen.ans", &AppFormScreen, kScreenTopLeft, 0, 23, 0, 79},
    {"AppClosingScreen", "app_closing_screen.ans", &AppClosingScreen, kScreenTopLeft, 0, 22, 0, 57},
};
// clang-format on

void Draw(const Picture& p)
{
    // The refill has to come first. It wipes the previous picture, whose cells would otherwise
    // count as written by this one.
    FillTextMemory();
    UncrunchScreen(*p.screen, p.destination);
}

bool Written(int row, int column)
{
    // A cell that happens to receive the marker value counts as unwritten, so the marker must be a
    // value that no picture draws.
    return CellAt(row, column) != kUntouched;
}

// Something shows there: a glyph, or a coloured background.
bool Inked(int row, int column)
{
    // The character is the low byte and the attribute the high byte. Mask 7000h picks the three
    // background bits and leaves out blink, so a blinking space on black is not ink.
    const uint16_t cell     = CellAt(row, column);
    const uint8_t character = cell & 0xFF;
    const bool blank        = character == ' ' || character == 0x00 || character == 0xFF;
    return Written(row, column) && (!blank || (cell & 0x7000) != 0);
}

TEST(Screens, EachStreamDecodesToItsSourceCellForCell)
{
    for (const Picture& p : pictures) {
        art::Grid grid;
        std::string error;
        ASSERT_TRUE(art::ReadAnsFile(std::string(QUIB_SOURCE_DIR) + "/src/screens/art/" + p.source,
                                     grid, error))
            << error;
        // The source is crunched again and its length compared, which shows when the art changed
        // but the built stream did not. The cells themselves are compared below, after decoding.
        EXPECT_EQ(art::Crunch(grid).size(), p.screen->length) << p.name << ": stale stream";
        Draw(p);
        // One flag for each cell of text memory, set where the source has a cell. What stays false
        // must still hold the marker after drawing.
        std::vector<bool> expected(screens_test::kCells, false);
        int wrong = 0;
        for (size_t r = 0; r < grid.rows.size(); ++r) {
            for (size_t c = 0; c < grid.rows[r].size(); ++c) {
                // Source rows and columns count from the destination: row 2, column 5 lies 2 * 160
                // + 2 * 5 = 330 bytes past it. Halving the offset gives the cell index.
                const auto offset     = static_cast<uint16_t>(p.destination + 160 * r + 2 * c);
                expected[offset / 2]  = true;
                const art::Cell& cell = grid.rows[r][c];
                // The counter is reached on a mismatch alone, so it counts wrong cells. At most
                // five are reported for a picture, a budget shared with the loop below.
                if (CellAt(offset) != MakeCell(cell.character, cell.attribute) && wrong++ < 5) {
                    ADD_FAILURE() << p.name << ": source row " << r << " column " << c;
                }
            }
        }
        // The reverse check: a run that is too long, or a short row padded out, leaves cells the
        // source does not have.
        for (int i = 0; i < screens_test::kCells; ++i) {
            if (!expected[i] && CellAt(static_cast<uint16_t>(2 * i)) != kUntouched && wrong++ < 5) {
                ADD_FAILURE() << p.name << ": cell " << i << " written but not in the source";
            }
        }
    }
}

TEST(Screens, NothingIsWrittenOutsideEachArea)
{
    for (const Picture& p : pictures) {
        Draw(p);
        // 409 rows of 160 bytes are 65440, as many whole rows as fit in a 64 KB segment, so strays
        // far from the visible page are found too.
        for (int row = 0; row < 409; ++row) {
            for (int column = 0; column < 80; ++column) {
                const bool inside = row >= p.firstRow && row <= p.lastRow &&
                                    column >= p.firstColumn && column <= p.lastColumn;
                if (!inside && Written(row, column)) {
                    ADD_FAILURE() << p.name << " writes row " << row << " column " << column;
                    // One stray cell ends the whole test, which avoids thousands of failures from
                    // a picture drawn in the wrong place.
                    return;
                }
            }
        }
    }
}

TEST(Screens, RowsAreWrittenFromTheLeftColumnWithoutGaps)
{
    for (const Picture& p : pictures) {
        Draw(p);
        for (int row = p.firstRow; row <= p.lastRow; ++row) {
            // Set at the first unwritten cell; a written cell after it is a gap. A row starting
            // late fails as well, since its first column sets the flag, while a row left out
            // entirely passes.
            bool ended = false;
            for (int column = p.firstColumn; column <= p.lastColumn; ++column) {
                if (!Written(row, column)) {
                    ended = true;
                } else if (ended) {
                    ADD_FAILURE() << p.name << ": gap before row " << row << " column " << column;
                    break;
                }
            }
        }
    }
}

// One piece of fixed text: every character in one attribute.
struct Text {
    int row;
    int column;
    std::string text;
    uint8_t attribute;
};

void ExpectTexts(const char* name, const std::vector<Text>& texts)
{
    for (const Text& t : texts) {
        for (size_t i = 0; i < t.text.size(); ++i) {
            const int column     = t.column + static_cast<int>(i);
            // Where char is signed, a shade such as B0h would be negative; the cast keeps it at
            // 176.
            const auto character = static_cast<uint8_t>(t.text[i]);
            // The whole cell is compared, so even a space inside the text must have the given
            // attribute.
            EXPECT_EQ(CellAt(t.row, column), MakeCell(character, t.attribute))
                << name << ": \"" << t.text << "\" at row " << t.row << ", column " << column;
        }
    }
}

// Words whose first two letters stand in `firstTwo` and the rest in `rest`,
// with one space in `rest` between words.
std::vector<Text> TwoTone(int row, int column, std::vector<std::string> words, uint8_t firstTwo,
                          uint8_t rest)
{
    // "quib ansi" at column 3 becomes "qu" at 3, "ib " at 5, "an" at 8 and "si" at 10. Each word
    // needs at least two letters, because substr(2) throws on a shorter one.
    std::vector<Text> out;
    for (size_t w = 0; w < words.size(); ++w) {
        const std::string& word = words[w];
        out.push_back({row, column, word.substr(0, 2), firstTwo});
        // The space between words takes the tail's colour; the last word gets none, so nothing is
        // claimed about the cell after it.
        std::string tail = word.substr(2) + (w + 1 < words.size() ? " " : "");
        out.push_back({row, column + 2, tail, rest});
        column += static_cast<int>(word.size()) + 1;
    }
    return out;
}

// 14 characters with the space; the title screen test derives columns from this length.
const std::string kGroupName   = std::string(kGroupFirst) + " " + std::string(kGroupSecond);
// 19 characters, at column 9 of the form logo and 17 further right on the closing screen.
const std::string kRunTogether = std::string(kGroupFirst) + std::string(kGroupSecond) + "quib96";

TEST(Screens, ExitScreenLogoSpansAllColumnsOfRowsOneToFive)
{
    Draw(pictures[0]);
    for (int row = 1; row <= 5; ++row) {
        // The last column is enough here: rows have no gaps, as tested above, so a written column
        // 79 means a full row.
        EXPECT_TRUE(Written(row, 79)) << "row " << row;
    }
}

void ExpectBoxField(const char* name, const std::vector<Text>& texts)
{
    // The whole 40 x 10 box is drawn; the field is light grey with blanks in 78.
    for (int row = 3; row <= 12; ++row) {
        for (int column = 18; column <= 57; ++column) {
            EXPECT_TRUE(Written(row, column)) << name << " row " << row << " column " << column;
        }
    }
    // The field inside the box, rows 6 to 10 and columns 27 to 51. Cells covered by a text are
    // left to ExpectTexts; the others must be spaces in 78h, so leftover or misplaced letters show
    // up.
    for (int row = 6; row <= 10; ++row) {
        for (int column = 27; column <= 51; ++column) {
            bool inText = false;
            for (const Text& t : texts) {
                inText |= t.row == row && column >= t.column &&
                          column < t.column + static_cast<int>(t.text.size());
            }
            if (!inText) {
                EXPECT_EQ(CellAt(row, column), MakeCell(' ', 0x78))
                    << name << " field row " << row << " column " << column;
            }
        }
    }
    ExpectTexts(name, texts);
}

TEST(Screens, DeleteConfirmBox)
{
    Draw(pictures[1]);
    // The two blanks between "yes" and "no" belong to the text and so must be in 7Bh, unlike the
    // blanks around it.
    ExpectBoxField("DeleteConfirmBox",
                   {
                       { 7, 31, "DELETE THIS FILE?", 0x7B},
                       {10, 35,           "yes  no", 0x7B}
    });
}

TEST(Screens, FileMaskBox)
{
    Draw(pictures[2]);
    ExpectBoxField("FileMaskBox", {
                                      {8, 32, "FILE MASK [___]", 0x7B}
    });
}

TEST(Screens, HelpScreen)
{
    Draw(pictures[3]);
    std::vector<Text> texts = {
        {24, 26,                      "qq", 0x01},
        {24, 28, "quib view help commands", 0x09},
        {24, 51,                      "ss", 0x01},
        {30, 47,   "quib view version 1.0", 0x2F},
    };
    struct Key {
        int row;
        const char* key;
        const char* description;
    };
    const Key keys[] = {
        {38,  "F2",        "change screen mode"},
        {39,  "F3",      "toggle screen bounce"},
        {40,  "F4",        "toggle auto-scroll"},
        {41,  "F5",               "drop to dos"},
        {42,  "F6", "fill out quib application"},
        {43,  "F7",          "change file mask"},
        {44, "DEL",     "deletes selected file"},
    };
    // The key rows share one layout: key at column 2, pointer pair at 8 and 9, description at 11,
    // then the ALT key at 38 with its own pair at 44 and 45.
    for (const Key& k : keys) {
        texts.push_back({k.row, 2, k.key, 0x0A});
        // 11h and 10h would be background commands if they stood bare in the stream. Finding them
        // as characters shows that they went through the 1Ah escape.
        texts.push_back({k.row, 8, "\x11", 0x0F});
        texts.push_back({k.row, 9, "\x10", 0x02});
        texts.push_back({k.row, 11, k.description, 0x09});
        texts.push_back({k.row, 38, "ALT-?", 0x0A});
        texts.push_back({k.row, 44, "\x11", 0x0F});
        texts.push_back({k.row, 45, "\x10", 0x02});
    }
    ExpectTexts("HelpScreen", texts);
    // Full-width rows but for the signature's row 28; corners, bar and frame.
    for (int row = 24; row <= 46; ++row) {
        if (row != 28) {
            EXPECT_TRUE(Written(row, 79)) << "row " << row << " is not full width";
        }
    }
    EXPECT_TRUE(Written(28, 46));
    // Inked is stricter than Written: a space on black would count as written but leave a hole in
    // the corner.
    EXPECT_TRUE(Inked(24, 0));
    EXPECT_TRUE(Inked(24, 79));
    for (int row = 37; row <= 46; ++row) {
        EXPECT_TRUE(Inked(row, 0)) << "frame side, row " << row;
        EXPECT_TRUE(Inked(row, 79)) << "frame side, row " << row;
    }
    for (int column = 0; column < 80; ++column) {
        EXPECT_TRUE(Inked(36, column)) << "bar, column " << column;
        EXPECT_TRUE(Inked(46, column)) << "frame bottom, column " << column;
    }
}

// Narrower than the opposite of Inked: the character must be a real space, as 00h and FFh do not
// count, and the background black. Foreground and blink are ignored.
bool IsBlank(int row, int column)
{
    const uint16_t cell = CellAt(row, column);
    return (cell & 0xFF) == ' ' && (cell & 0x7000) == 0;
}

TEST(Screens, BrowserScreen)
{
    for (int at : {4, 5}) {  // drawn at the top and, after the help screen, below the page
        const Picture& p = pictures[at];
        Draw(p);
        // Row 0 or row 24, the one difference between the two drawings; the checks below add their
        // row to it.
        const int top              = p.firstRow;
        const std::string presents = kGroupName + " presents ...";
        const std::string initials(kInitials);
        const std::string rule(61, '-');
        // The last character of "1.O" is a capital letter O, not a zero, so it is a different cell
        // from the one in the help screen's version.
        std::vector<Text> texts = {
            { top + 0, 26,            presents, 0x06},
            {top + 12, 14,            initials, 0x06},
            {top + 14, 37,                "qu", 0x0B},
            {top + 14, 39,   "ib view version", 0x03},
            {top + 15, 37,               "1.O", 0x03},
            {top + 17,  9,        "file names", 0x07},
            {top + 17, 22,          "\xB0\xB0", 0x07},
            {top + 17, 26, "sauce description", 0x07},
            {top + 17, 49,          "\xB0\xB0", 0x07},
            {top + 17, 53,       "artist name", 0x07},
            {top + 18,  9,                rule, 0x07},
        };
        ExpectTexts(p.name, texts);
        // The rounded frame, and the free inside where the list is drawn.
        for (int column = 7; column <= 72; ++column) {
            EXPECT_TRUE(Inked(top + 16, column)) << "top edge, column " << column;
            EXPECT_TRUE(Inked(top + 22, column)) << "bottom edge, column " << column;
        }
        // The frame widens in steps: edges run from 7 to 72 on row 16, corners take 6, 7, 72 and
        // 73 on row 17, and the sides stand at 5, 6, 73 and 74 from row 18.
        for (int row : {17, 21}) {
            for (int column : {6, 7, 72, 73}) {
                EXPECT_TRUE(Inked(top + row, column)) << row << "," << column;
            }
        }
        for (int row : {18, 19, 20}) {
            for (int column : {5, 6, 73, 74}) {
                EXPECT_TRUE(Inked(top + row, column)) << row << "," << column;
            }
        }
        // Rows 17 and 18 hold the headings and the rule, so the free space starts at row 19.
        for (int row = 19; row <= 21; ++row) {
            for (int column = 8; column <= 71; ++column) {
                EXPECT_TRUE(IsBlank(top + row, column)) << "inside, " << row << "," << column;
            }
        }
    }
}

TEST(Screens, AppTitleScreen)
{
    Draw(pictures[6]);
    // Columns after a name follow from its length. On row 23 the 14-character group name is
    // followed by "/ " at 14 and "quib" at 16.
    std::vector<Text> texts = {
        {10,                                         2,                 "quib", 0x6F},
        {16,                                         0,            "ansi done", 0x0C},
        {17,                                         0,                  "by ", 0x0C},
        {18, 0 + static_cast<int>(kGroupSecond.size()),                "/quib", 0x0C},
        {20,                                        36, std::string(kInitials), 0x09},
        {23,                                         0,             kGroupName, 0x0C},
        {23,       static_cast<int>(kGroupName.size()),                   "/ ", 0x0E},
        {23,   static_cast<int>(kGroupName.size()) + 2,                 "quib", 0x0C},
    };
    for (const auto& pieces :
         {TwoTone(13, 3, {"quib", "ansi"}, 0x1C, 0x0C), TwoTone(14, 3, {"productions"}, 0x1C, 0x0C),
          TwoTone(17, 3, {std::string(kGroupFirst)}, 0x1C, 0x0C),
          TwoTone(18, 0, {std::string(kGroupSecond)}, 0x1C, 0x0C)}) {
        texts.insert(texts.end(), pieces.begin(), pieces.end());
    }
    ExpectTexts("AppTitleScreen", texts);
}

// A question in 0A closed by its last ":" or "?" in 02, and its field below.
struct Question {
    const char* text;
    int row, column;
    // fieldColumn is where the opening bracket stands. At column 44 with length 34, the dots fill
    // 45 to 78 and the closing bracket is at 79.
    int fieldRow, fieldColumn, fieldLength;
};

// The last entry has no text and describes just a second field line under "additional info"; its
// text row and column go unused.
const Question questions[] = {
    {                                  "handle:",  0, 44,  1, 44, 34},
    {                            "abbreviation:",  2, 44,  3, 44,  2},
    {                                     "age:",  4, 44,  5, 44,  2},
    {                            "affiliations:",  6, 44,  7, 44, 34},
    {                       "past affiliations:",  8, 44,  9, 44, 34},
    {       "artists do you hold as influences:", 10, 44, 11, 44, 34},
    {           "what kind of ansi do you draw:", 12, 44, 13, 44, 34},
    {     "how often can you release with quib:", 14,  1, 15,  1, 34},
    {                     "way to be contacted:", 14, 44, 15, 44, 34},
    {"what is your definition of a ripped ansi:", 16,  1, 17,  1, 34},
    {                "do you have inet? adress?", 16, 44, 17, 44, 34},
    {  "when and why did you get start drawing:", 18,  1, 19,  1, 34},
    {                "how did you hear of quib?", 18, 44, 19, 44, 34},
    {  "on average you do more pics/ or logos?:", 20,  1, 21,  1, 34},
    {           "what do you like about groups?", 20, 44, 21, 44, 34},
    {                        "additional info: ", 22,  1, 22, 18, 60},
    {                                         "",  0,  0, 23, 18, 60},
};

TEST(Screens, AppFormScreen)
{
    Draw(pictures[7]);
    const std::string rule(19, '-');
    std::vector<Text> texts = {
        { 1,  9,     kRunTogether, 0x02},
        {11, 13, "quib ansi prod", 0x0A},
        {11, 27,              "'", 0x02},
        {11, 28,              "s", 0x0A},
        {12, 11,             rule, 0x08},
    };
    for (const Question& q : questions) {
        std::string text   = q.text;
        // Finds the closing mark even with blanks after it. In "additional info: " it is at index
        // 15, so from column 1 the colon lands at 16 in 02h and the trailing space at 17 in 0Ah.
        // An empty text gives npos and adds no question.
        const size_t close = text.find_last_not_of(' ');
        if (close != std::string::npos) {
            texts.push_back({q.row, q.column, text.substr(0, close), 0x0A});
            texts.push_back(
                {q.row, q.column + static_cast<int>(close), text.substr(close, 1), 0x02});
            // Usually empty, since the mark tends to come last; an empty Text checks no cells.
            texts.push_back(
                {q.row, q.column + static_cast<int>(close) + 1, text.substr(close + 1), 0x0A});
        }
        texts.push_back({q.fieldRow, q.fieldColumn, "[", 0x08});
        texts.push_back({q.fieldRow, q.fieldColumn + 1, std::string(q.fieldLength, '.'), 0x07});
        texts.push_back({q.fieldRow, q.fieldColumn + 1 + q.fieldLength, "]", 0x08});
    }
    ExpectTexts("AppFormScreen", texts);
    // "handle:" starts at 44 and is 7 long, so row 0 ends at column 50 and the rest must stay
    // untouched.
    for (int column = 51; column < 80; ++column) {
        EXPECT_FALSE(Written(0, column)) << "row 0, column " << column;
    }
    // The form fills rows 0 to 23 and must leave the last row of a 25-row page alone.
    for (int column = 0; column < 80; ++column) {
        EXPECT_FALSE(Written(24, column)) << "row 24, column " << column;
    }
}

TEST(Screens, AppClosingScreen)
{
    Draw(pictures[8]);
    // The "s" after the apostrophe, at row 10 and column 45, is not listed here; the logo
    // comparison below covers it.
    ExpectTexts("AppClosingScreen", {
                                        { 0, 26,               kRunTogether, 0x02},
                                        {10, 30,           "quib ansi prod", 0x0A},
                                        {10, 44,                        "'", 0x02},
                                        {11, 28,             std::string(19, '-'),0x08},
                                        {12, 27,   "there you go! half way", 0x02    },
                                        {13, 27,   "there, just upload the", 0x02},
                                        {14, 27,   "file XX_quib.app where", 0x02    },
                                        {15, 28,     "the x's are your two", 0x02},
                                        {16, 33,             "initails to:", 0x02    },
                                        {21, 27, "or if you see any of the", 0x02},
                                        {22, 29,     "quib members on irc!", 0x02    },
    });
    // The contact lines, green and centred like the others: middle in 38 or 39.
    const Text contacts[] = {
        {17, 30,      "quib@example.com", 0x02},
        {18, 28, "cobaltlan@example.org", 0x02},
        {19, 28,  "or on lamp room bbs,", 0x02},
        {20, 32,        "(503) 555-0147", 0x02},
    };
    for (const Text& c : contacts) {
        ExpectTexts("AppClosingScreen", {c});
        // "or on lamp room bbs," is 20 long from column 28, so its middle is 28 + 10 = 38.
        const int middle = c.column + static_cast<int>(c.text.size()) / 2;
        EXPECT_TRUE(middle == 38 || middle == 39) << c.text;
        // The cell right after the text must be untouched, so a longer line than the expected one
        // fails.
        EXPECT_FALSE(Written(c.row, c.column + static_cast<int>(c.text.size()))) << c.text;
    }
}

TEST(Screens, ClosingLogoIsTheFormLogoOneRowUpSeventeenRight)
{
    // The form's cells are copied out because the second Draw refills text memory.
    std::vector<uint16_t> form;
    Draw(pictures[7]);
    for (int row = 1; row <= 12; ++row) {
        // Column 40 is the limit because the form's right-hand questions start at 44 and are not
        // part of the logo.
        for (int column = 0; column <= 40; ++column) {
            form.push_back(CellAt(row, column));
        }
    }
    Draw(pictures[8]);
    // Walks the copy in the order it was filled. Both loops cover 12 rows of 41 columns, 492
    // cells, and a change to one range must be made in the other or the index goes astray.
    size_t i = 0;
    for (int row = 0; row <= 11; ++row) {
        for (int column = 17; column <= 57; ++column, ++i) {
            const uint16_t want = form[i];
            const uint16_t have = CellAt(row, column);
            // A form blank of 0220h, for instance, is matched by 0720h or by an untouched cell, as
            // all look black on screen. A blank on another background would fail.
            if ((want & 0xFF) == ' ' || want == kUntouched) {
                // A blank may differ in its unseen foreground, or be left out.
                EXPECT_TRUE(have == kUntouched ||
                            ((have & 0xFF) == ' ' && (have & 0x7000) == (want & 0x7000)))
                    << "row " << row << ", column " << column;
            } else {
                EXPECT_EQ(have, want) << "row " << row << ", column " << column;
            }
        }
    }
}

}  // namespace
