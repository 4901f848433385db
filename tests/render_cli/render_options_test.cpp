/*
 * Feeds argument lists to the option parser and checks the resulting RenderOptions. A good command
 * line ends in the RenderRun action with its fields filled in, while a bad one ends in
 * RenderBadUsage with a message naming the culprit. Help and version are actions of their own and
 * need no FILE.
 */
#include "render_cli/render_options.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The views point at string literals in the tests, so they stay valid after the argument vector is
// gone.
RenderOptions Parse(std::vector<std::string_view> args)
{
    return ParseRenderOptions(args);
}

TEST(RenderOptionsTest, ValuesAndFlagsAreRead)
{
    // Covers the ways to pass a value: attached (-j8), as the next argument, and after an equals
    // sign. -qn is two flags in one, and after "--" even "-b.ans" is a file.
    RenderOptions o =
        Parse({"-j8", "--scale", "3", "--mode=50", "--aspect", "4:3", "--screen", "2", "-qn", "-r",
               "--all", "--sauce", "--ice", "--8", "-d", "out", "a.ans", "--", "-b.ans"});
    ASSERT_EQ(o.action, RenderAction::RenderRun) << o.error;
    EXPECT_EQ(o.jobs, 8);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fiftyRows);
    EXPECT_TRUE(o.aspect);
    EXPECT_EQ(o.screen, 2);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.keepExisting);
    EXPECT_TRUE(o.recursive);
    EXPECT_TRUE(o.all && o.sauce && o.ice && o.eightDots);
    EXPECT_EQ(o.folder, "out");
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.ans", "-b.ans"}));
}

TEST(RenderOptionsTest, DefaultsAreTheViewers)
{
    RenderOptions o = Parse({"a.ans"});
    ASSERT_EQ(o.action, RenderAction::RenderRun);
    EXPECT_EQ(o.scale, 1);
    EXPECT_EQ(o.jobs, 0);  // one a core
    EXPECT_FALSE(o.fiftyRows || o.aspect || o.all || o.sauce || o.ice || o.eightDots);
    EXPECT_EQ(o.screen, 0);
}

TEST(RenderOptionsTest, BadUsageSaysWhy)
{
    struct Case {
        std::vector<std::string_view> args;
        const char* says;
    };
    // Numbers must be in range and used up to the last character, so "2x" fails, as does a job
    // count too large for a 32-bit int. In "-qx" just the unknown letter is blamed. The escape
    // byte is shown as "?", which keeps the message from driving the terminal.
    const Case cases[] = {
        {                               {},                   "no FILE"},
        {            {"--scale", "0", "a"},                   "--scale"},
        {            {"--scale", "5", "a"},                   "--scale"},
        {           {"--scale", "2x", "a"},                   "--scale"},
        {                 {"-j", "0", "a"},                        "-j"},
        {       {"-j", "99999999999", "a"},                        "-j"},
        {            {"--mode", "43", "a"},                    "--mode"},
        {        {"--aspect", "16:9", "a"},                  "--aspect"},
        {          {"--screen", "-1", "a"},                  "--screen"},
        {                           {"-o"},          "-o needs a value"},
        {        {"-o", "x.png", "a", "b"}, "-o takes exactly one FILE"},
        {       {"-o", "x.png", "-r", "a"}, "-o takes exactly one FILE"},
        {{"-o", "x.png", "-d", "out", "a"},                 "-o and -d"},
        {                 {"--bogus", "a"},    "unknown option --bogus"},
        {                     {"-qx", "a"},         "unknown option -x"},
        {                 {"--all=1", "a"},    "unknown option --all=1"},
        {           {"--bell\x1b[2J", "a"}, "unknown option --bell?[2J"},
    };
    for (const Case& c : cases) {
        RenderOptions o = Parse(c.args);
        EXPECT_EQ(o.action, RenderAction::RenderBadUsage) << c.says;
        EXPECT_NE(o.error.find(c.says), std::string::npos) << c.says << ": " << o.error;
    }
}

// Neither a FILE before --help nor the lack of one beside --version changes the outcome.
TEST(RenderOptionsTest, HelpAndVersionWin)
{
    EXPECT_EQ(Parse({"a", "--help"}).action, RenderAction::RenderHelp);
    EXPECT_EQ(Parse({"--version"}).action, RenderAction::RenderVersion);
    // The help states the bounds of the loaders.
    std::string usage = RenderUsage();
    EXPECT_NE(usage.find("3000 rows"), std::string::npos);
    EXPECT_NE(usage.find("205 rows"), std::string::npos);
}

}  // namespace
