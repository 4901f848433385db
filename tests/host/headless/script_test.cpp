/*
 * Checks ParseScript alone, with no program or host running: script text goes in, and a list of
 * commands or one error message comes out. Good scripts are compared command by command, with
 * their key codes, paths and line numbers. Bad ones must give the exact message and leave the list
 * empty.
 */
#include "host/headless/script.h"
#include "host/host.h"

#include <gtest/gtest.h>

namespace {

using host::headless::CommandKind;
using host::headless::ParseScript;
using host::headless::Script;

TEST(ScriptTest, ParsesEveryCommand)
{
    Script s;
    std::string error;
    // Of the 16 lines, two are comments and one is blank, which leaves 13 commands. The last line
    // has no newline and still counts.
    ASSERT_TRUE(ParseScript("# a comment\n"
                            "key a\n"
                            "  # indented comment\n"
                            "\n"
                            "key #\n"
                            "key  \n"
                            "key Esc\r\n"
                            "type Hi there\n"
                            "wait 250\n"
                            "idle\n"
                            "screen out/s.txt\n"
                            "vram /tmp/v.bin\n"
                            "png p.png\n"
                            "state st.json\n"
                            "child no-terminal\n"
                            "child run",
                            "/base", s, error))
        << error;
    ASSERT_EQ(s.size(), 13u);
    EXPECT_EQ(s[0].keys, std::vector<uint16_t>{0x1E61});
    // A command keeps its line in the script, counted from 1 with comments and blanks included, so
    // that later errors can name it.
    EXPECT_EQ(s[0].line, 2);
    // The # opens a comment only as the first thing on a line; after key it is an ordinary
    // character.
    EXPECT_EQ(s[1].keys, std::vector<uint16_t>{0x0423});
    EXPECT_EQ(s[2].keys, std::vector<uint16_t>{0x3920}) << "\"key \" and a blank types a space";
    // The carriage return of a DOS line end is not part of the key's name.
    EXPECT_EQ(s[3].keys, std::vector<uint16_t>{0x011B});
    EXPECT_EQ(s[4].keys.size(), 8u);
    // The blank inside the typed text is a key like the others.
    EXPECT_EQ(s[4].keys[2], 0x3920);
    EXPECT_EQ(s[5].kind, CommandKind::Wait);
    EXPECT_EQ(s[5].waitMs, 250u);
    EXPECT_EQ(s[6].kind, CommandKind::Idle);
    EXPECT_EQ(s[7].kind, CommandKind::Screen);
    EXPECT_EQ(s[7].file, "/base/out/s.txt") << "relative paths count from the start folder";
    // An absolute path is kept as it is, without the start folder.
    EXPECT_EQ(s[8].file, "/tmp/v.bin");
    EXPECT_EQ(s[9].kind, CommandKind::Png);
    EXPECT_EQ(s[10].kind, CommandKind::State);
    EXPECT_EQ(s[10].line, 14);
    EXPECT_EQ(s[11].kind, CommandKind::Child);
    EXPECT_EQ(s[11].childResult, host::kChildNoTerminal);
    // child run is stored as 0, apart from the host's codes for a child that did not run.
    EXPECT_EQ(s[12].childResult, 0);
}

TEST(ScriptTest, TypeMapsUtf8ToCodePage437)
{
    Script s;
    std::string error;
    // The bytes are an accented e, a light shade block and the letter pi: 82h, B0h and E3h in code
    // page 437. None has a key here, so the scan code in the high byte is 0.
    ASSERT_TRUE(ParseScript("type \xC3\xA9\xE2\x96\x91\xCF\x80", "", s, error)) << error;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].keys, (std::vector<uint16_t>{0x0082, 0x00B0, 0x00E3}));
}

TEST(ScriptTest, ErrorsNameTheLineAndTheReason)
{
    struct Case {
        std::string script;
        const char* error;
    };
    using namespace std::string_literals;
    // The rows called not text are broken UTF-8: FFh never occurs in it, C0 AF is an overlong
    // form, and E2 82 lacks its third byte. The euro sign is sound UTF-8 and fails later, for want
    // of a code page 437 form. The longest wait, 86400000 ms, is one day. The s suffix keeps the
    // text behind the NUL in the string.
    const Case cases[] = {
        {                     "jump",                                 "line 1: unknown command \"jump\""},
        {                "idle\nkey",                      "line 2: key needs a key name or a character"},
        {                   "key ab",                                       "line 1: unknown key \"ab\""},
        {                  "key F11",                                      "line 1: unknown key \"F11\""},
        {                     "wait",                      "line 1: wait needs a number of milliseconds"},
        {                  "wait -5",          "line 1: wait needs a number of milliseconds, not \"-5\""},
        {"wait 99999999999999999999",                            "line 1: wait of more than 86400000 ms"},
        {                 "idle now",                              "line 1: idle takes nothing after it"},
        {            "\n\ntype \xFF",                                                 "line 3: not text"},
        {            "type \xC0\xAF",                                                 "line 1: not text"},
        {            "type \xE2\x82",                                                 "line 1: not text"},
        {        "type \xE2\x82\xAC",                         "line 1: U+20AC has no code page 437 form"},
        {                     "vram",                                   "line 1: vram needs a file name"},
        {                  "state  ",                                  "line 1: state needs a file name"},
        {      "idle\nidle\nwa\0it"s,                                                 "line 3: not text"},
        {                    "Key a",                                  "line 1: unknown command \"Key\""},
        {                    "child", "line 1: child takes run, no-terminal, unsupported or not-started"},
        {               "child fail", "line 1: child takes run, no-terminal, unsupported or not-started"},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        EXPECT_FALSE(ParseScript(c.script, "", s, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
        // The commands before the bad line must not be handed out either: the row with the NUL has
        // two good idle lines ahead of it.
        EXPECT_TRUE(s.empty()) << c.script;
    }
}

// A script from another editor: a byte-order mark before the first line,
// TABs between the words, stray bytes in a comment; and an argument of
// any length is cut short in the message.
TEST(ScriptTest, ScriptsAsEditorsWriteThem)
{
    struct Parsed {
        const char* name;
        std::string script;
        std::vector<uint16_t> keys;
    };
    // The byte-order mark is dropped only at the very start. In the type row the TAB ends the
    // command word and only a and b are typed, so it is a separator there and not a key.
    const Parsed parsed[] = {
        {         "a leading byte-order mark",           "\xEF\xBB\xBFkey a",         {0x1E61}},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF# keys\nkey Esc",         {0x011B}},
        {                   "a TAB after key",                    "key\tEsc",         {0x011B}},
        {                   "TABs after type",                    "type\tab", {0x1E61, 0x3062}},
        {          "TABs around the key name",                "\tkey\tEsc\t",         {0x011B}},
    };
    for (const Parsed& c : parsed) {
        Script s;
        std::string error;
        ASSERT_TRUE(ParseScript(c.script, "", s, error)) << c.name << ": " << error;
        ASSERT_EQ(s.size(), 1u) << c.name;
        EXPECT_EQ(s[0].keys, c.keys) << c.name;
    }
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript("wait\t250", "", s, error)) << error;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].waitMs, 250u);

    const std::string x40(40, 'x');
    // Twenty characters of two bytes each, 40 bytes in all, to measure the cut in bytes and not in
    // characters.
    const std::string e20 = [] {
        std::string e;
        for (int i = 0; i < 20; ++i) {
            e += "\xC3\xA9";
        }
        return e;
    }();
    struct Failed {
        const char* name;
        std::string script;
        std::string error;
    };
    // A message shows at most 40 bytes of the argument and adds three dots when more was there;
    // exactly 40 get none. The long wait shows its 1 and 39 of the x, hence the substr. A
    // byte-order mark on a later line is simply part of the word, and comments have to be valid
    // UTF-8 too.
    const Failed failed[] = {
        {                "a 100 KB key name",   "key " + std::string(100000,'x'),
         "line 1: unknown key \"" + x40 + "...\""},
        {            "a 100 KB command word",            std::string(100000,                              'x') + " 1",
         "line 1: unknown command \"" + x40 + "...\""},
        {                    "a 100 KB wait", "wait 1" + std::string(100000,                                     'x'),
         "line 1: wait needs a number of milliseconds, not \"1" + x40.substr(1) + "...\""},
        {           "cut between characters",            "key " + e20 + e20, "line 1: unknown key \"" + e20 + "...\""                                               },
        {         "40 bytes are shown whole",                  "key " + x40,    "line 1: unknown key \"" + x40 + "\""                                               },
        {"a byte-order mark after the start",     "idle\n\xEF\xBB\xBFkey a",
         "line 2: unknown command \"\xEF\xBB\xBFkey\""                                               },
        {        "a stray byte in a comment",             "idle\n# caf\xE9",                       "line 2: not text"                                               },
        {   "a stray byte in a command word",                   "ke\xFFy a",                       "line 1: not text"                                               },
    };
    for (const Failed& c : failed) {
        Script none;
        // The same error string serves all rows, so each failure has to replace the text of the
        // one before, not add to it.
        EXPECT_FALSE(ParseScript(c.script, "", none, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(ScriptTest, AnEmptyScriptIsNoCommands)
{
    Script s;
    std::string error;
    // Having nothing to do is a success and not an error, whether the text is empty or holds only
    // blanks and comments.
    EXPECT_TRUE(ParseScript("", "", s, error));
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(ParseScript("\n\n# nothing\n", "", s, error));
    EXPECT_TRUE(s.empty());
}

}  // namespace
