/*
 * Checks the two functions that compute text attributes against tables of start and expected
 * bytes. In these bytes bits 0-2 are the foreground, bit 3 bright, bits 4-6 the background and bit
 * 7 blink. The first test chains several colour values through AnsiApplyAttribute, and the second
 * calls AnsiClearBackground once for each row.
 */
#include "ansi/ansi_attribute.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One row: the attribute before the sequence, the values in the order they apply, and the
// attribute after the last one. The values are signed 16-bit so that rows can hold -1 and 32767.
struct Case {
    const char* name;
    uint8_t start;
    std::vector<int16_t> values;
    uint8_t expected;
};

// The colour values of ESC[...m applied one after another, as a sequence's
// list is; the rows are the documented examples and the table's borders.
const Case cases[] = {
    {                    "0 from anything", 0xFF,              {0}, 0x07},
    {          "0 clears blink and bright", 0x9E,              {0}, 0x07},
    {                      "1 sets bright", 0x07,              {1}, 0x0F},
    {                       "5 sets blink", 0x07,              {5}, 0x87},
    {                           "5 then 0", 0x1E,           {5, 0}, 0x07},
    {      "1;33;44 bright yellow on blue", 0x07,      {1, 33, 44}, 0x1E},
    {                    "7 after 1;33;44", 0x1E,              {7}, 0x61},
    {                      "7 keeps blink", 0x8F,              {7}, 0xF0},
    {          "7 twice loses only bright", 0x1E,           {7, 7}, 0x16},
    {                           "30 black", 0x0F,             {30}, 0x08},
    {                             "31 red", 0x08,             {31}, 0x0C},
    {                           "32 green", 0x00,             {32}, 0x02},
    {                 "33 yellow is brown", 0x00,             {33}, 0x06},
    {                            "34 blue", 0x00,             {34}, 0x01},
    {                         "35 magenta", 0x00,             {35}, 0x05},
    {                            "36 cyan", 0x00,             {36}, 0x03},
    {                           "37 white", 0xF8,             {37}, 0xFF},
    {"40 black keeps blink and low nibble", 0xFF,             {40}, 0x8F},
    {                             "41 red", 0x07,             {41}, 0x47},
    {                           "42 green", 0x07,             {42}, 0x27},
    {                           "43 brown", 0x07,             {43}, 0x67},
    {                            "44 blue", 0x07,             {44}, 0x17},
    {                         "45 magenta", 0x07,             {45}, 0x57},
    {                            "46 cyan", 0x07,             {46}, 0x37},
    {                      "47 light grey", 0x87,             {47}, 0xF7},
    {          "only 0 and 7 clear bright", 0x0F,      {31, 41, 5}, 0xCC},
    {                    "2, 4, 8 ignored", 0x1E,        {2, 4, 8}, 0x1E},
    {             "29, 38, 39, 48 ignored", 0x1E, {29, 38, 39, 48}, 0x1E},
    { "22 and 27 (no reset forms) ignored", 0x9E,     {22, 25, 27}, 0x9E},
    {            "saturated value ignored", 0x1E,          {32767}, 0x1E},
    {                   "negative ignored", 0x1E,             {-1}, 0x1E},
};

TEST(AnsiAttribute, ValuesApplyByTheTable)
{
    for (const Case& c : cases) {
        uint8_t attr = c.start;
        for (int16_t v : c.values) {
            // Each result is the input of the next value. For 1;33;44 from 0x07, bright gives
            // 0x0F, brown 0x0E and the blue background 0x1E. A 7 then swaps foreground 6 with
            // background 1 and drops bright, giving 0x61.
            attr = AnsiApplyAttribute(attr, v);
        }
        // The row's name identifies a failure, and the remaining rows still run.
        EXPECT_EQ(attr, c.expected) << c.name;
    }
}

// The expected result equals the input with bits 4-6 cleared: 0xFF becomes 0x8F, while 0x8C has no
// background and stays as it is.
TEST(AnsiAttribute, ClearBackgroundKeepsBlinkBrightAndForeground)
{
    struct Bg {
        uint8_t in, out;
    };
    const Bg rows[] = {
        {0x1F, 0x0F},
        {0xFF, 0x8F},
        {0x70, 0x00},
        {0x8C, 0x8C},
        {0x07, 0x07}
    };
    for (const Bg& r : rows) {
        // Widened to int because a uint8_t would be streamed as a character, not as a hex number.
        EXPECT_EQ(AnsiClearBackground(r.in), r.out) << std::hex << int{r.in};
    }
}

}  // namespace
