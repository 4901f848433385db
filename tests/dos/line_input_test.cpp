/*
 * Feeds LineInput with queued BIOS key words and compares the text it returns, the cells it leaves
 * in colour text memory and the final cursor position. The table test draws the same field anew
 * for each row, queues the row's keys and makes the call inside Run. The other tests cover two
 * calls in a row and a field drawn in a dialog's own colours.
 */
#include "dos/line_input.h"
#include "pc/memory.h"
#include "pc_test.h"
#include "textui/pipe_writer.h"
#include "textui/primitives.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The high byte is the scan code and the low byte the character: kEnter is scan code 0x1C with
// character 13. kUp, kLeft and kF1 have a low byte of 0, which means they carry no character.
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kEnter     = 0x1C0D;
constexpr uint16_t kEsc       = 0x011B;
constexpr uint16_t kTab       = 0x0F09;
constexpr uint16_t kCtrlA     = 0x1E01;
constexpr uint16_t kUp        = 0x4800;
constexpr uint16_t kLeft      = 0x4B00;
constexpr uint16_t kF1        = 0x3B00;

constexpr int kRow                 = 5;
constexpr int kColumn              = 10;  // the field's first cell
// The two colours must differ, because the attribute of a cell is what tells an untouched or
// restored placeholder from a cell written in PipeAttr.
constexpr uint8_t kPlaceholderAttr = 0x4E;
constexpr uint8_t kTypedAttr       = 0x1F;

// Rows and columns count from 1, with two bytes to a cell and 160 to a row. Row 5, column 10 is at
// 4 * 160 + 9 * 2 = 658.
uint16_t CellAt(int row, int column)
{
    return static_cast<uint16_t>((row - 1) * 160 + (column - 1) * 2);
}
uint16_t WordAt(int column)
{
    return pc::MemReadWord(pc::kColourTextSegment, CellAt(kRow, column));
}

// Keys as the BIOS gives them: a typed character with scan code 0 stands for
// any key that produces it.
std::vector<uint16_t> Typed(const std::string& text)
{
    std::vector<uint16_t> keys;
    for (char c : text) {
        // The cast keeps a character above 127 from being sign-extended where char is signed: 0x82
        // would become 0xFF82 and seem to have a scan code.
        keys.push_back(static_cast<uint8_t>(c));
    }
    return keys;
}
// Takes the left list by value, so it can be extended without changing the caller's. A bare braced
// list cannot be an operand of +, which is why the rows spell out the vector type.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    uint8_t maxLength;
    // As the rows show, 0 turns letters into capitals, 1 takes characters as typed, and 2 and 15
    // take digits only. Adding 0x10 makes backspace put the old cell back instead of a blank.
    uint8_t mode;
    std::vector<uint16_t> keys;
    std::string result;
    // Columns 9 to 16: the field's 6 cells between "[" and "]"; a capital
    // letter or digit or any other typed character was echoed in PipeAttr,
    // "_" is the placeholder in its own colour, " " a blank in PipeAttr.
    std::string shown;
    // The column after the last character still in the field: four characters from column 10 on
    // give 14. After Esc the typed text stays on the screen, so this is 12 there although the
    // result is empty.
    int endColumn;
};

class LineInputTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        PipeInit();
    }
    // Draws six placeholders whatever the maximum length is, so rows with a maximum of 3 or 0 also
    // show that the cells beyond it stay untouched.
    void DrawField()
    {
        pc::MemWriteWord(pc::kColourTextSegment, CellAt(kRow, kColumn - 1), 0x075B);  // "["
        for (int c = kColumn; c < kColumn + 6; ++c) {
            pc::MemWriteWord(pc::kColourTextSegment, CellAt(kRow, c),
                             static_cast<uint16_t>(kPlaceholderAttr << 8 | '_'));
        }
        pc::MemWriteWord(pc::kColourTextSegment, CellAt(kRow, kColumn + 6), 0x075D);  // "]"
    }
};

TEST_F(LineInputTest, KeySequences)
{
    // In the row for a full field, "abcd" with a maximum of 3 keeps "abc", backspace takes the "c"
    // away and "e" fills its place, which gives "abe" and column 13. Every key list ends in Enter
    // or Esc, because one of them has to end the call.
    const Case cases[] = {
        {                                 "Enter alone", 6,    1,{kEnter},"","[______]",10                                                                                                                                                    },
        {                                    "as typed", 6,    1,           Typed("aB|x") + std::vector<uint16_t>{kEnter},     "aB|x",   "[aB|x__]", 14},
        {                                    "capitals", 6,    0,            Typed("abc") + std::vector<uint16_t>{kEnter},      "ABC",   "[ABC___]", 13},
        {            "capitals leave digits and others", 6,    0,           Typed("z1-{") + std::vector<uint16_t>{kEnter},
         "Z1-{",   "[Z1-{__]", 14                                                                                                                      },
        {                                 "digits only", 6,    2,         Typed("a1 b2.") + std::vector<uint16_t>{kEnter},       "12",   "[12____]",
         12                                                                                                                                            },
        {                       "kind 15 is digits too", 6,   15,            Typed("x9y") + std::vector<uint16_t>{kEnter},        "9",
         "[9_____]", 11                                                                                                                                },
        {                    "bits 5 to 7 mean nothing", 6, 0xE1,             Typed("ab") + std::vector<uint16_t>{kEnter},       "ab",
         "[ab____]", 12                                                                                                                                },
        {                        "characters above 127", 6,    1,           std::vector<uint16_t>{0x0082, 0x00FF, kEnter}, "\x82\xFF",
         "[\x82\xFF____]", 12                                                                                                                          },
        {                    "fourth character ignored", 3,    1,           Typed("abcd") + std::vector<uint16_t>{kEnter},      "abc",
         "[abc___]", 13                                                                                                                                },
        {             "backspace still works when full", 3,    1,
         Typed("abcd") + std::vector<uint16_t>{kBackspace} + Typed("e") +
         std::vector<uint16_t>{kEnter},
         "abe",   "[abe___]", 13                                                                                                                       },
        {                    "backspace leaves a blank", 6,    1, Typed("ab") + std::vector<uint16_t>{kBackspace, kEnter},
         "a",   "[a ____]", 11                                                                                                                         },
        {         "backspace at the start does nothing", 6,    1,
         std::vector<uint16_t>{kBackspace} + Typed("a") + std::vector<uint16_t>{kEnter},        "a",
         "[a_____]", 11                                                                                                                                },
        {"restore-cell flag puts the placeholders back", 3, 0x11,
         Typed("ab") + std::vector<uint16_t>{kBackspace, kBackspace, kEnter},         "",   "[______]", 10                                             },
        {               "restore-cell then more typing", 3, 0x11,
         Typed("ab") + std::vector<uint16_t>{kBackspace} + Typed("c") +
         std::vector<uint16_t>{kEnter},
         "ac",   "[ac____]", 12                                                                                                                        },
        {                            "Esc after typing", 6,    1,               Typed("ab") + std::vector<uint16_t>{kEsc},         "",   "[ab____]", 12},
        {                    "keys without a character", 6,    1,
         std::vector<uint16_t>{kUp, kF1} + Typed("a") + std::vector<uint16_t>{kLeft, kEnter},        "a",
         "[a_____]", 11                                                                                                                                },
        {                          "control characters", 6,    1,
         std::vector<uint16_t>{kTab, kCtrlA} + Typed("a") + std::vector<uint16_t>{kEnter},        "a",
         "[a_____]", 11                                                                                                                                },
        {                            "maximum length 0", 0,    1, Typed("ab") + std::vector<uint16_t>{kBackspace, kEnter},         "",
         "[______]", 10                                                                                                                                },
    };
    for (const Case& c : cases) {
        // The field, the colour and the cursor are set again for each row, since the row before
        // has typed over the cells and moved the cursor.
        DrawField();
        PipeAttr = kTypedAttr;
        SetCursorRC(kRow, kColumn);
        for (uint16_t k : c.keys) {
            QueueKey(k);
        }
        ShortString<255> got;
        // The text leaves the lambda through the captured variable, as Run itself returns a code.
        // If that is not 0 the test stops, because the comparisons below would mean nothing.
        ASSERT_EQ(Run([&] { got = LineInput(c.maxLength, c.mode); }), 0) << c.name;
        EXPECT_EQ(std::string(got.View()), c.result) << c.name;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // The first character of shown is the bracket, one column before the field.
            int column   = kColumn - 1 + static_cast<int>(i);
            uint8_t ch   = static_cast<uint8_t>(c.shown[i]);
            // The expected colour follows from the character alone, so a row must not type an
            // underscore or a square bracket.
            uint8_t attr = ch == '_' ? kPlaceholderAttr : kTypedAttr;
            if (ch == '[' || ch == ']') {
                attr = 0x07;
            }
            EXPECT_EQ(WordAt(column), static_cast<uint16_t>(attr << 8 | ch))
                << c.name << ", column " << column;
        }
        EXPECT_EQ(CursorRow(), kRow) << c.name;
        EXPECT_EQ(CursorCol(), c.endColumn) << c.name;
        // An empty queue shows that the ending key was the last one read and that the ignored keys
        // were taken too.
        EXPECT_EQ(Host().KeysQueued(), 0u) << c.name << ": keys left over";
    }
}

TEST_F(LineInputTest, KeepsNoTextFromOneCallToTheNext)
{
    // The second Enter ends the second call at once, so text kept from the first call would turn
    // up in its result.
    QueueKeys({'a', 'b', kEnter, kEnter});
    ShortString<255> first, second;
    ASSERT_EQ(Run([&] {
                  SetCursorRC(kRow, kColumn);
                  first = LineInput(6, 1);
                  // The first call leaves the cursor two columns further on, after "ab".
                  SetCursorRC(kRow, kColumn);
                  second = LineInput(6, 1);
              }),
              0);
    EXPECT_EQ(first, "ab");
    EXPECT_EQ(second, "");
}

TEST_F(LineInputTest, FileMaskFieldShowsThePlaceholdersAgainInTheirColour)
{
    // "FILE MASK [___]" as the dialog draws it, the field at columns 44 to 46 of row 9.
    const std::string label = "FILE MASK [___]";
    // The label starts at column 33 and "FILE MASK [" is 11 characters long, which puts the first
    // placeholder at 33 + 11 = 44 and the closing bracket at 47.
    for (size_t i = 0; i < label.size(); ++i) {
        pc::MemWriteWord(pc::kColourTextSegment, CellAt(9, 33 + static_cast<int>(i)),
                         static_cast<uint16_t>(0x7000 | static_cast<uint8_t>(label[i])));
    }
    PipeAttr = 0x70;
    SetCursorRC(9, 44);
    // Both letters are erased before "ans" fills the field. The "x" is then a fourth character and
    // must be dropped, or it would land on the closing bracket.
    QueueKeys({'a', 'n', kBackspace, kBackspace, 'a', 'n', 's', 'x', kEnter});
    ShortString<255> got;
    ASSERT_EQ(Run([&] { got = LineInput(3, 0x11); }), 0);
    EXPECT_EQ(got, "ans");
    EXPECT_EQ(pc::MemReadWord(pc::kColourTextSegment, CellAt(9, 47)), 0x705D) << "the bracket";
}

}  // namespace
