/*
 * Checks how AnsiNextParam reads one number at a time from the front of a parameter string and
 * shortens the caller's string as it goes. A table covers whole lists, and the other tests pin the
 * empty string, the remainder after one read and a list of nearly the longest length a
 * ShortString<255> holds.
 */
#include "ansi/ansi_parser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* params;
    std::vector<int16_t> values;  // read until the parameters are empty
};

const Case cases[] = {
    {                      "",        {0}},
    {                     "7",        {7}},
    {                  "1;33",    {1, 33}},
    {                    ";5",     {0, 5}},
    {                  "1;;2",  {1, 0, 2}},
    {                    "1;",        {1}}, // a ";" at the very end adds no parameter
    {                     ";",        {0}},
    {                    ";;",     {0, 0}},
    {              "0007;010",    {7, 10}},
    {                 "32767",    {32767}},
 // Numbers beyond 16 bits saturate instead of wrapping negative.
    {                 "32768",    {32767}},
    {                 "65537",    {32767}},
    {"99999999999999999999;3", {32767, 3}},
};

TEST(AnsiNextParam, ReadsParametersOffTheFront)
{
    for (const Case& c : cases) {
        ShortString<255> params(c.params);
        std::vector<int16_t> got;
        // The first read happens even on an empty string, which is how "" gives {0}. The cap of
        // 300 ends the loop if a read ever stops shortening the string.
        do {
            got.push_back(AnsiNextParam(params));
        } while (!params.Empty() && got.size() < 300);
        EXPECT_EQ(got, c.values) << '"' << c.params << '"';
    }
}

TEST(AnsiNextParam, EmptyStaysEmpty)
{
    ShortString<255> params;
    EXPECT_EQ(AnsiNextParam(params), 0);
    EXPECT_TRUE(params.Empty());
}

TEST(AnsiNextParam, LeavesTheRestAfterTheFirstSeparator)
{
    ShortString<255> params("12;34;56");
    EXPECT_EQ(AnsiNextParam(params), 12);
    EXPECT_EQ(params, "34;56");
}

TEST(AnsiNextParam, A255CharacterListEnds)
{
    std::string all;
    // Stops at 254 characters, because another pair would make 256. That is 127 pairs, hence 127
    // reads.
    while (all.size() + 2 <= 255) {
        all += "9;";
    }
    ShortString<255> params(all);
    int reads = 0;
    while (!params.Empty() && reads < 1000) {
        EXPECT_EQ(AnsiNextParam(params), 9);
        ++reads;
    }
    EXPECT_EQ(reads, 127);
}

}  // namespace
