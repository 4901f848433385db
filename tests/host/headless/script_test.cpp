#include "host/headless/script.h"

#include <gtest/gtest.h>

namespace {

using host::headless::CommandKind;
using host::headless::ParseScript;
using host::headless::Script;

TEST(ScriptTest, ParsesEveryCommand)
{
    Script s;
    std::string error;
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
                            "state st.json",
                            "/base", s, error))
        << error;
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(s[0].keys, std::vector<uint16_t>{0x1E61});
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].keys, std::vector<uint16_t>{0x0423});
    EXPECT_EQ(s[2].keys, std::vector<uint16_t>{0x3920}) << "\"key \" and a blank types a space";
    EXPECT_EQ(s[3].keys, std::vector<uint16_t>{0x011B});
    EXPECT_EQ(s[4].keys.size(), 8u);
    EXPECT_EQ(s[4].keys[2], 0x3920);
    EXPECT_EQ(s[5].kind, CommandKind::Wait);
    EXPECT_EQ(s[5].waitMs, 250u);
    EXPECT_EQ(s[6].kind, CommandKind::Idle);
    EXPECT_EQ(s[7].kind, CommandKind::Screen);
    EXPECT_EQ(s[7].file, "/base/out/s.txt") << "relative paths count from the start folder";
    EXPECT_EQ(s[8].file, "/tmp/v.bin");
    EXPECT_EQ(s[9].kind, CommandKind::Png);
    EXPECT_EQ(s[10].kind, CommandKind::State);
    EXPECT_EQ(s[10].line, 14);
}

TEST(ScriptTest, TypeMapsUtf8ToCodePage437)
{
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript("type \xC3\xA9\xE2\x96\x91\xCF\x80", "", s, error)) << error;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].keys, (std::vector<uint16_t>{0x0082, 0x00B0, 0x00E3}));
}

TEST(ScriptTest, ErrorsNameTheLineAndTheReason)
{
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {                     "jump",                        "line 1: unknown command \"jump\""},
        {                "idle\nkey",             "line 2: key needs a key name or a character"},
        {                   "key ab",                              "line 1: unknown key \"ab\""},
        {                  "key F11",                             "line 1: unknown key \"F11\""},
        {                     "wait",             "line 1: wait needs a number of milliseconds"},
        {                  "wait -5", "line 1: wait needs a number of milliseconds, not \"-5\""},
        {"wait 99999999999999999999",                   "line 1: wait of more than 86400000 ms"},
        {                 "idle now",                     "line 1: idle takes nothing after it"},
        {            "\n\ntype \xFF",                               "line 3: text is not UTF-8"},
        {            "type \xC0\xAF",                               "line 1: text is not UTF-8"},
        {            "type \xE2\x82",                               "line 1: text is not UTF-8"},
        {        "type \xE2\x82\xAC",                "line 1: U+20AC has no code page 437 form"},
        {                     "vram",                          "line 1: vram needs a file name"},
        {                  "state  ",                         "line 1: state needs a file name"},
        {       "idle\nidle\nwa\0it",                                      "line 3: a NUL byte"},
        {                    "Key a",                         "line 1: unknown command \"Key\""},
    };
    for (const Case& c : cases) {
        Script s;
        std::string error;
        std::string_view text(
            c.script,
            std::char_traits<char>::length(c.script) +
                (std::string_view(c.error).find("NUL") != std::string_view::npos ? 3 : 0));
        EXPECT_FALSE(ParseScript(text, "", s, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
        EXPECT_TRUE(s.empty()) << c.script;
    }
}

TEST(ScriptTest, AnEmptyScriptIsNoCommands)
{
    Script s;
    std::string error;
    EXPECT_TRUE(ParseScript("", "", s, error));
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(ParseScript("\n\n# nothing\n", "", s, error));
    EXPECT_TRUE(s.empty());
}

}  // namespace
