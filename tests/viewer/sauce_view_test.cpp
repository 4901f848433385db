#include "dos/dos_memory.h"
#include "host/render/render.h"
#include "host/render_files/console_font.h"
#include "pc/vga_attribute.h"
#include "pc/vga_sequencer.h"
#include "viewer/sauce_flags.h"
#include "viewer/tall_picture.h"
#include "viewer_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A SAUCE00 record after the picture and its Ctrl-Z.
struct Sauce {
    uint8_t dataType = 1;  // character
    uint8_t fileType = 1;  // ANSI
    uint8_t flags    = 0;
    std::string font{};
    uint16_t tinfo1 = 80;
    uint16_t tinfo2 = 25;
    int64_t size    = -1;  // the data size the record claims; -1: the real one
    const char* id  = "SAUCE00";
};

std::string WithSauce(const std::string& body, const Sauce& s)
{
    std::string record(128, '\0');
    record.replace(0, 7, s.id);
    record.replace(7, 5, "Title");
    uint32_t size = s.size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(s.size);
    for (int i = 0; i < 4; ++i) {
        record[90 + i] = static_cast<char>(size >> (8 * i));
    }
    record[94]  = static_cast<char>(s.dataType);
    record[95]  = static_cast<char>(s.fileType);
    record[96]  = static_cast<char>(s.tinfo1);
    record[97]  = static_cast<char>(s.tinfo1 >> 8);
    record[98]  = static_cast<char>(s.tinfo2);
    record[99]  = static_cast<char>(s.tinfo2 >> 8);
    record[105] = static_cast<char>(s.flags);
    record.replace(106, s.font.size(), s.font);
    return body + "\x1a" + record;
}

// The switch through the environment the PC's DOS is built from.
class SauceViewTest : public ViewerTest {
  protected:
    void BootWith(bool sauce, std::string_view script = {})
    {
        if (sauce) {
            setenv("QUIB_SAUCE", "1", 1);
        } else {
            unsetenv("QUIB_SAUCE");
        }
        Boot(script);
    }
    void TearDown() override
    {
        unsetenv("QUIB_SAUCE");
        ViewerTest::TearDown();
    }
    // Row `row` of the picture in text memory, where the tall ring keeps it
    // too (rows up to 409 at the same place), zero cells read as spaces, up
    // to its last character that is not a space.
    static std::string TextRow(uint16_t row)
    {
        std::string s;
        for (uint16_t col = 0; col < 80; ++col) {
            auto cell  = static_cast<uint16_t>((TallRingCell(row) + col) & 0x7FFF);
            uint8_t ch = pc::MemReadByte(pc::kColourTextSegment, static_cast<uint16_t>(cell * 2));
            s += static_cast<char>(ch == 0 ? ' ' : ch);
        }
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    static uint8_t TextAttr(uint16_t col, uint16_t row)
    {
        auto cell = static_cast<uint16_t>((TallRingCell(row) + col - 1) & 0x7FFF);
        return pc::MemReadByte(pc::kColourTextSegment, static_cast<uint16_t>(cell * 2 + 1));
    }
    // The colour of a pixel of the display as the rasteriser draws it.
    uint32_t Pixel(int x, int y)
    {
        std::string error;
        EXPECT_TRUE(host::render::LoadFonts(error)) << error;
        std::vector<uint32_t> pixels(host::render::kWidth * host::render::kHeight);
        host::render::Rasterize(Display(), pixels.data());
        return pixels[static_cast<size_t>(y) * host::render::RasterWidth(Display()) + x];
    }
};

// Red (4) and bright red (12) in the standard palette and DAC.
constexpr uint32_t kRed       = 0xFFAA0000;
constexpr uint32_t kBrightRed = 0xFFFF5555;

// One short picture whose first cell is a blinking space on red: a bright
// red background once blinking is off.
const std::string kBody = "\x1b[5;41m \x1b[0m picture\r\n";

struct Case {
    const char* name;
    std::string file;
    int16_t userMode;
    // What the switch gives while viewing; without it: blink, 9 dots and the
    // user's mode.
    bool blink;
    uint8_t dotWidth;
    uint8_t rows;
};

TEST_F(SauceViewTest, TheRecordSetsTheDisplayOnlyWithTheSwitch)
{
    const Case cases[] = {
        {                          "no SAUCE",kBody,                                         kViewMode80x25,true,9,25                                                                                                                                   },
        { "iCE colours",                        WithSauce(kBody,                                       {.flags = 0x01}), kViewMode80x25, false,  9,25},
        { "iCE off",                        WithSauce(kBody,                                       {.flags = 0x00}), kViewMode80x25,  true,  9,25},
        { "8-dot spacing",                        WithSauce(kBody,                                       {.flags = 0x02}), kViewMode80x25,  true,  8,25},
        { "9-dot spacing",                        WithSauce(kBody,                                       {.flags = 0x04}), kViewMode80x25,  true,  9,25},
        { "iCE and 8 dots",                        WithSauce(kBody,                                       {.flags = 0x03}), kViewMode80x25, false,  8,25},
        { "aspect bits are not honoured",                        WithSauce(kBody,                                       {.flags = 0x18}), kViewMode80x25,  true,  9,25},
        { "IBM VGA50",                        WithSauce(kBody,                                 {.font = "IBM VGA50"}), kViewMode80x25,  true,  9,50},
        { "IBM VGA in 80x50",                        WithSauce(kBody,                                   {.font = "IBM VGA"}), kViewMode80x50,  true,  9,25},
        { "IBM VGA50 with its code page",                        WithSauce(kBody,                             {.font = "IBM VGA50 437"}),
         kViewMode80x25,  true,  9,                                                                                                 50},
        { "another font",                        WithSauce(kBody,              {.flags = 0x01, .font = "Amiga Topaz 1"}), kViewMode80x50,
         false,  9,                                                                                                                 50},
        { "a font name that only starts right",                        WithSauce(kBody,                                {.font = "IBM VGA50x"}),
         kViewMode80x25,  true,  9,                                                                                                 25},
        { "absurd TInfo",                        WithSauce(kBody,         {.flags = 0x01, .tinfo1 = 65535, .tinfo2 = 0}),
         kViewMode80x25, false,  9,                                                                                                 25},
        { "binary text does not count",                        WithSauce(kBody,                        {.dataType = 5, .flags = 0x03}),
         kViewMode80x25,  true,  9,                                                                                                 25},
        { "a bitmap does not count",                        WithSauce(kBody,                  {.dataType = 2, .font = "IBM VGA50"}),
         kViewMode80x25,  true,  9,                                                                                                 25},
        { "a RIP script does not count",                        WithSauce(kBody,                        {.fileType = 3, .flags = 0x01}),
         kViewMode80x25,  true,  9,                                                                                                 25},
        { "damaged: no version",                        WithSauce(kBody,                      {.flags = 0x01, .id = "SAUCE  "}), kViewMode80x25,
         true,  9,                                                                                                                  25},
        { "damaged: a size past the end",
         WithSauce(kBody, {.flags = 0x01, .font = "IBM VGA50", .size = 1 << 20}), kViewMode80x25,
         true,  9,                                                                                                                  25},
        { "damaged: reserved flags",                        WithSauce(kBody,                                       {.flags = 0xFF}), kViewMode80x25,  true,  9,25},
        { "damaged: spacing 11",                        WithSauce(kBody,                                       {.flags = 0x07}), kViewMode80x25,  true,  9,25},
        { "a record cut short", kBody + "\x1aSAUCE00" + std::string(60,                                                   'x'), kViewMode80x25,  true,
         9,                                                                                                                         25},
    };
    for (const Case& c : cases) {
        for (bool sauce : {false, true}) {
            std::string row = std::string(c.name) + (sauce ? ", switch on" : ", switch off");
            BootWith(sauce);
            WriteFile("PIC.ANS", c.file);
            // No key: the viewer waits in its static wait, as it shows the picture.
            ASSERT_EQ(View("PIC.ANS", c.userMode, false, false), 3) << row;
            bool blink       = sauce ? c.blink : true;
            uint8_t dotWidth = sauce ? c.dotWidth : 9;
            uint8_t rows     = sauce ? c.rows : (c.userMode == kViewMode80x50 ? 50 : 25);
            EXPECT_EQ((pc::AttrRegister(pc::kAttrModeControl) & 0x08) != 0, blink) << row;
            EXPECT_EQ(Display().blinkEnabled, blink) << row;
            EXPECT_EQ(pc::SeqRegister(pc::kSeqClockingMode) & 0x01, dotWidth == 8 ? 1 : 0) << row;
            EXPECT_EQ(Display().dotWidth, dotWidth) << row;
            EXPECT_EQ(Display().rows, rows) << row;
            EXPECT_EQ(TextRow(1), "  picture") << row;
            // The first cell's background, in a frame where blinking text is
            // hidden: red with blinking, bright red without.
            EXPECT_EQ(Pixel(4, 2), blink ? kRed : kBrightRed) << row;
        }
    }
}

// Leaving gives back blinking, 9 dots and the user's mode; F2 still switches
// a picture whose font picked its mode.
TEST_F(SauceViewTest, LeavingGivesBackBlinkNineDotsAndTheUsersMode)
{
    const std::string file = WithSauce(kBody, {.flags = 0x03, .font = "IBM VGA50"});
    BootWith(true);
    WriteFile("PIC.ANS", file);
    QueueKeys({kEsc});
    ASSERT_EQ(View("PIC.ANS", kViewMode80x25, false, false), 0);
    EXPECT_TRUE(Display().blinkEnabled);
    EXPECT_EQ(Display().dotWidth, 9);
    EXPECT_EQ(Display().rows, 25);
    EXPECT_EQ(viewer.viewMode, kViewMode80x25);

    BootWith(true);
    WriteFile("PIC.ANS", file);
    QueueKeys({kF2});
    ASSERT_EQ(View("PIC.ANS", kViewMode80x25, false, false), 3);
    EXPECT_EQ(Display().rows, 25) << "F2 from the font's 80x50";
    EXPECT_FALSE(Display().blinkEnabled) << "the reload keeps the record's display";
    EXPECT_EQ(Display().dotWidth, 8);
}

// Without the memory for the tall buffer, the picture is viewed in text
// memory, 205 rows, as without the switch.
TEST_F(SauceViewTest, WithoutTheMemoryATallPictureEndsAtRow205)
{
    BootWith(true);
    WriteFile("PIC.ANS", NumberedRows(400));
    uint16_t hog = 0;
    ASSERT_EQ(Run([&] {
                  StartModules();
                  ASSERT_EQ(
                      DosAllocateBlock(static_cast<uint16_t>(DosLargestFreeKilobytes() - 64), hog),
                      0);
                  viewer.selectedName = std::string_view("PIC.ANS");
                  viewer.viewMode     = kViewMode80x25;
                  ClearVideoMemory();
                  ViewFile();
              }),
              3);
    EXPECT_EQ(AnsiMaxRow, 205);
    EXPECT_EQ(TextRow(204), "row 204");
    EXPECT_EQ(TextRow(205), "row") << "the limit is tested between chunks";
    EXPECT_EQ(TextRow(206), "");
}

// The rows a frame shows, read through the display's start address as the
// VGA reads them (wrapping at 32768 cells).
std::string ShownRow(const host::Display& d, int row)
{
    std::string s;
    for (int col = 0; col < 80; ++col) {
        uint16_t cell = static_cast<uint16_t>((d.startAddress + row * 80 + col) & 0x7FFF);
        uint8_t ch    = d.textMemory[cell * 2];
        s += static_cast<char>(ch == 0 ? ' ' : ch);
    }
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct TallFrame {
    int position = 0;      // the start address unwrapped, in scan lines
    std::string mismatch;  // the first row that is not the picture's, if any
};

// A 1,000-row picture with the switch on: every frame of the automatic
// scroll down to the end and back shows the rows a text memory of 1,000
// rows would show at that position, in both modes.
TEST_F(SauceViewTest, AThousandRowPictureScrollsToItsEndAndBack)
{
    constexpr int kRows  = 1000;
    constexpr int kLimit = (kRows - 25) * 16;
    for (int16_t mode : {kViewMode80x25, kViewMode80x50}) {
        BootWith(true, "wait 57000\nkey Esc");
        WriteFile("TALL.ANS", NumberedRows(kRows));
        std::vector<TallFrame> frames;
        int start   = 0;  // unwrapped, in cells
        bool viewed = false;
        Host().OnPresent([&](const host::Display& d) {
            int delta = (d.startAddress - (start & 0x7FFF)) & 0x7FFF;
            start += delta >= 0x4000 ? delta - 0x8000 : delta;
            TallFrame f;
            f.position = start / 80 * 16 + d.presetRowScan;
            int top    = start / 80 + 1;
            int shown  = d.rows + (d.presetRowScan != 0 ? 1 : 0);
            for (int i = 0; i < shown && f.mismatch.empty(); ++i) {
                int row          = top + i;
                std::string want = row <= kRows ? "row " + std::to_string(row) : "";
                std::string got  = ShownRow(d, i);
                if (got != want) {
                    f.mismatch = "row " + std::to_string(row) + " shows \"" + got + "\"";
                }
            }
            viewed = viewed || f.position > 0;
            if (viewed) {
                frames.push_back(f);
            }
        });
        ASSERT_EQ(View("TALL.ANS", mode, true, false), 0) << "mode " << mode;
        ASSERT_FALSE(frames.empty());
        // Up to the frame back at 0, before leaving clears text memory.
        size_t end  = 0;
        int deepest = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            deepest = std::max(deepest, frames[k].position);
            if (frames[k].position == 0) {
                end = k;
                break;
            }
        }
        ASSERT_GT(end, 0u) << "mode " << mode << ": never back at the top";
        EXPECT_EQ(deepest, mode == kViewMode80x25 ? kLimit : kLimit / 16 * 16) << "mode " << mode;
        int previous = 0;
        for (size_t k = 0; k <= end; ++k) {
            ASSERT_EQ(frames[k].mismatch, "")
                << "mode " << mode << ", position " << frames[k].position;
            ASSERT_LE(std::abs(frames[k].position - previous), 16)
                << "mode " << mode << ": a frame jumped at " << frames[k].position;
            previous = frames[k].position;
        }
        EXPECT_GE(end, static_cast<size_t>(4 * (kRows - 25) - 4))
            << "mode " << mode << ": one frame a step of 8 scan lines";
    }
}

// F2 in the middle of a tall picture reloads it in the other mode from the
// top; before and after, every frame shows whole consecutive rows of the
// picture, never a row the ring has not been given yet.
TEST_F(SauceViewTest, F2InATallPictureReloadsAndEveryFrameStaysWhole)
{
    std::string script = "wait 300\n";
    for (int i = 0; i < 45; ++i) {
        script += "key PgDn\nwait 140\n";
    }
    script += "key F2\nwait 300\n";
    for (int i = 0; i < 25; ++i) {
        script += "key PgDn\nwait 140\n";
    }
    script += "key Esc";
    BootWith(true, script);
    WriteFile("TALL.ANS", NumberedRows(1000));
    int deepest = 0;
    std::vector<uint8_t> modes;
    std::vector<std::string> faults;  // a frame's fault, "" when whole
    Host().OnPresent([&](const host::Display& d) {
        std::string first = ShownRow(d, 0);
        if (first.rfind("row ", 0) != 0) {
            faults.push_back("a first row of \"" + first + "\"");
            return;
        }
        int top = std::atoi(first.c_str() + 4);
        deepest = std::max(deepest, top);
        if (modes.empty() || modes.back() != d.rows) {
            modes.push_back(d.rows);
        }
        std::string fault;
        int shown = d.rows + (d.presetRowScan != 0 ? 1 : 0);
        for (int i = 1; i < shown && fault.empty(); ++i) {
            if (ShownRow(d, i) != "row " + std::to_string(top + i)) {
                fault = "below row " + std::to_string(top) + ": \"" + ShownRow(d, i) + "\"";
            }
        }
        faults.push_back(fault);
    });
    ASSERT_EQ(View("TALL.ANS", kViewMode80x25, false, false), 0);
    // From the first whole frame to the last (leaving clears text memory).
    size_t first = 0, last = 0;
    for (size_t k = 0; k < faults.size(); ++k) {
        if (faults[k].empty()) {
            first = first == 0 && last == 0 ? k : first;
            last  = k;
        }
    }
    ASSERT_GT(last, first + 400);
    for (size_t k = first; k <= last; ++k) {
        ASSERT_EQ(faults[k], "") << "frame " << k;
    }
    EXPECT_GT(deepest, 450) << "past the 409 rows text memory holds";
    EXPECT_EQ(modes, (std::vector<uint8_t>{25, 50})) << "F2 switched to 80x50";
}

// PgDn to the far end of the tall picture: the position stops there, or
// turns and halves its speed with bouncy on, as at the end of a picture in
// text memory.
TEST_F(SauceViewTest, TheFarEndOfATallPictureStopsOrBounces)
{
    constexpr int kLimit = (1000 - 25) * 16;
    for (bool bouncy : {false, true}) {
        // PgDn again and again keeps the speed at 20 until the end is hit.
        std::string script = "wait 300\n";
        for (int i = 0; i < 120; ++i) {
            script += "key PgDn\nwait 140\n";
        }
        script += "wait 2000\nkey Esc";
        BootWith(true, script);
        WriteFile("TALL.ANS", NumberedRows(1000));
        std::vector<int> p;
        int start = 0;
        Host().OnPresent([&](const host::Display& d) {
            int delta = (d.startAddress - (start & 0x7FFF)) & 0x7FFF;
            start += delta >= 0x4000 ? delta - 0x8000 : delta;
            p.push_back(start / 80 * 16 + d.presetRowScan);
        });
        ASSERT_EQ(View("TALL.ANS", kViewMode80x25, false, bouncy), 0);
        auto hit = std::find(p.begin(), p.end(), kLimit);
        ASSERT_NE(hit, p.end()) << "bouncy " << bouncy;
        EXPECT_EQ(*std::max_element(p.begin(), p.end()), kLimit);
        size_t k = static_cast<size_t>(hit - p.begin());
        if (bouncy) {
            while (k + 1 < p.size() && p[k + 1] == kLimit) {
                ++k;
            }
            ASSERT_LT(k + 1, p.size());
            int back = p[k + 1] - p[k];
            EXPECT_TRUE(back == -10 || back == -9) << back;
        } else {
            EXPECT_EQ(p[k + 1], kLimit);
        }
    }
}

// ESC[J in the tall buffer blanks its rows 1-25, or 1-50 in 80x50, and
// leaves the rows below.
TEST_F(SauceViewTest, EraseDisplayClearsTheTopRowsOfTheBuffer)
{
    for (int16_t mode : {kViewMode80x25, kViewMode80x50}) {
        BootWith(true);
        WriteFile("PIC.ANS", NumberedRows(600) + "\x1b[2J*");
        ASSERT_EQ(View("PIC.ANS", mode, false, false), 3);
        int kept = mode == kViewMode80x50 ? 51 : 26;
        EXPECT_EQ(AnsiMaxRow, 600);
        EXPECT_EQ(TextRow(1), "*") << "mode " << mode;
        EXPECT_EQ(TextRow(kept - 1), "") << "mode " << mode;
        EXPECT_EQ(TextAttr(80, kept - 1), 0x07) << "mode " << mode << ": blanked, not empty";
        EXPECT_EQ(TextRow(kept), "row " + std::to_string(kept)) << "mode " << mode;
        EXPECT_EQ(TextAttr(80, kept), 0x00) << "mode " << mode << ": as the picture left it";
    }
}

TEST(SauceRecord, TheRingPlacesRowsAsTheDisplayWrapsThem)
{
    EXPECT_EQ(TallRingCell(1), 0);
    EXPECT_EQ(TallRingCell(2), 80);
    EXPECT_EQ(TallRingCell(410), 32720);
    EXPECT_EQ(TallRingCell(411), (410 * 80) & 0x7FFF);
    EXPECT_EQ(TallRingCell(3000), (2999 * 80) & 0x7FFF);
    EXPECT_EQ(kRingRows, 409);
}

}  // namespace
