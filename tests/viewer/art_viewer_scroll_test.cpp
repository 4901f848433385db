/*
 * Checks the arithmetic of scrolling on its own, with no picture loaded and no display. A key
 * turns one speed into another, a picture's height gives the last position, and a step takes
 * position, speed and frame counter to their values one frame later. Positions count scan lines,
 * 16 to a row, and a positive speed moves down the picture. The tests are tables of inputs and
 * expected results, apart from one that feeds each step's result into the next until the motion
 * dies out.
 */
#include "viewer/art_viewer.h"
#include "viewer/tall_picture.h"

#include <gtest/gtest.h>

namespace {

// Scan codes of the keys, not characters.
constexpr uint8_t kUp = 72, kDown = 80, kPgUp = 73, kPgDn = 81, kF2 = 60;

TEST(ScrollSpeed, KeysChangeTheSpeedWithinTheirBounds)
{
    struct Case {
        int8_t speed;
        uint8_t key;
        int8_t expected;
    };
    // Arrows step by one and stop at 15 either way, while the page keys set 20 outright. An arrow
    // pushing further outward at 20 must leave it there, not pull it back to 15; one pushing
    // inward gives 19.
    const Case cases[] = {
        {  0, kDown,   1},
        { 14, kDown,  15},
        { 15, kDown,  15},
        { 20, kDown,  20},
        {  0,   kUp,  -1},
        {-14,   kUp, -15},
        {-15,   kUp, -15},
        {-20,   kUp, -20},
        { 20,   kUp,  19},
        {-20, kDown, -19},
        {  3, kPgDn,  20},
        {  3, kPgUp, -20},
        {-20, kPgDn,  20},
        {  7,   kF2,   7},
        {  7,     0,   7},
        {  7,    59,   7},
    };
    for (const Case& c : cases) {
        // The braces widen the 8-bit values, which a stream would otherwise print as characters.
        EXPECT_EQ(ScrollSpeedAfterKey(c.speed, c.key), c.expected)
            << "speed " << int{c.speed} << " key " << int{c.key};
    }
}

// The rows scrolled over: the highest row, as far as the picture's memory
// holds it, text memory's 409 rows or the tall buffer's 3000; and the last
// position of the tallest picture still fits the 16 bits of a position.
TEST(ScrollHeight, TheHighestRowAsFarAsTheMemoryHoldsIt)
{
    struct Case {
        uint16_t highestRow, rowsHeld, expected;
    };
    const Case cases[] = {
        {  30, kTextSegmentRows,   30},
        { 454, kTextSegmentRows,  409},
        { 454,        kTallRows,  454},
        {3100,        kTallRows, 3000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollHeight(c.highestRow, c.rowsHeld), c.expected)
            << c.highestRow << " rows, " << c.rowsHeld << " held";
    }
    EXPECT_EQ(ScrollHeight(454), 409) << "text memory unless told";
    // (3000 - 25) * 16 = 47600.
    EXPECT_LE(ScrollLimit(kTallRows), 0xFFFF);
}

TEST(ScrollSpeed, BounceReversesAndHalvesTowardZero)
{
    struct Case {
        int8_t speed;
        bool bouncy;
        int8_t expected;
    };
    // Odd speeds lose their half: 15 gives -7 and -15 gives 7. A speed of 1 therefore bounces to
    // 0, which lets a bouncing picture come to rest.
    const Case cases[] = {
        { 15,  true,  -7},
        { 20,  true, -10},
        {  1,  true,   0},
        {-15,  true,   7},
        {-20,  true,  10},
        { -1,  true,   0},
        { 15, false,   0},
        {-20, false,   0},
        {  2,  true,  -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BounceSpeed(c.speed, c.bouncy), c.expected)
            << "speed " << int{c.speed} << (c.bouncy ? " bouncy" : " not bouncy");
    }
}

TEST(ScrollStep, StopsOrBouncesAtEitherEnd)
{
    // A picture of 30 rows: limit (30 - 25) * 16 = 80.
    struct Case {
        const char* name;
        ScrollMotion in;
        bool bouncy;
        ScrollMotion out;
    };
    // The order within a step shows on a tenth frame. From {70, 15, 9} the move uses the old speed
    // and reaches 85, past 80; friction then makes 15 into 14, and the bounce gives -7. Bouncing
    // first would end at -6.
    const Case cases[] = {
        {              "moves by the speed",  {40, 5, 0}, false,   {45, 5, 1}},
        {      "hits the end at 15, bouncy", {70, 15, 0},  true,  {80, -7, 1}},
        {      "hits the end at 20, bouncy", {79, 20, 0},  true, {80, -10, 1}},
        {       "hits the end at 1, bouncy",  {80, 1, 0},  true,   {80, 0, 1}},
        {        "hits the end, not bouncy", {70, 15, 0}, false,   {80, 0, 1}},
        {            "hits the top, bouncy", {3, -20, 0},  true,   {0, 10, 1}},
        {        "hits the top, not bouncy", {3, -20, 0}, false,    {0, 0, 1}},
        {       "exactly the end is no hit", {70, 10, 0},  true,  {80, 10, 1}},
        {     "friction on the tenth frame",  {10, 5, 9}, false,   {15, 4, 0}},
        {"friction raises a negative speed", {40, -5, 9}, false,  {35, -4, 0}},
        {      "friction before the bounce", {70, 15, 9},  true,  {80, -7, 0}},
        {      "friction leaves zero alone",  {40, 0, 9}, false,   {40, 0, 0}},
    };
    for (const Case& c : cases) {
        ScrollMotion m = ScrollStep(c.in, 30, c.bouncy);
        EXPECT_EQ(m.position, c.out.position) << c.name;
        EXPECT_EQ(m.speed, c.out.speed) << c.name;
        EXPECT_EQ(m.frameCounter, c.out.frameCounter) << c.name;
    }
}

TEST(ScrollStep, FrictionBringsSpeed15ToRestWithin150Frames)
{
    // With 1000 rows the limit is 15600, while the whole run covers at most 10 * (15 + ... + 1) =
    // 1200, so friction alone stops it.
    ScrollMotion m{0, 15, 0};
    int frames = 0;
    // The cap ends the loop even if the speed never reaches 0.
    while (m.speed != 0 && frames < 1000) {
        m = ScrollStep(m, 1000, false);
        ++frames;
    }
    EXPECT_EQ(m.speed, 0);
    EXPECT_LE(frames, 150);
    EXPECT_GT(frames, 140);  // one step down every ten frames, not faster
}

TEST(ScrollStep, ALimitForEveryHeight)
{
    EXPECT_EQ(ScrollLimit(26), 16);  // a picture of 26 rows moves one row
    EXPECT_EQ(ScrollLimit(205), 2880);
    EXPECT_EQ(ScrollLimit(460), 6960);  // far below 13120 even after a run of line feeds
}

}  // namespace
