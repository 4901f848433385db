/*
 * Checks that SaveScreen and RestoreScreen copy 4000 bytes of text memory, at the segment chosen
 * by the BIOS video mode byte. The tests fill the screen with a marker, save it, overwrite it and
 * see what comes back. There is a single saved screen, so a later save replaces an earlier one.
 */
#include "dos/dos_memory.h"
#include "dos/screen_save.h"
#include "pc/bios_data.h"
#include "pc/memory.h"
#include "pc_test.h"

namespace {

class ScreenSaveTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        DosMemoryInit();
    }
    // Covers 8000 bytes, twice what is saved, so the bytes just past the saved part have a known
    // value.
    static void Fill(uint16_t segment, uint8_t value)
    {
        for (uint16_t i = 0; i < 8000; i++) {
            pc::MemWriteByte(segment, i, value);
        }
    }
    static void SetMode(uint8_t mode)
    {
        pc::MemWriteByte(pc::kBdaSegment, pc::kBdaVideoMode, mode);
    }
};

TEST_F(ScreenSaveTest, TheModeByteChoosesTheSegment)
{
    struct Case {
        uint8_t mode;
        uint16_t from;
    };
    // 0x87 and 0x83 are modes 7 and 3 with the top bit set, which must not affect the choice.
    const Case cases[] = {
        {   3, pc::kColourTextSegment},
        {   7,   pc::kMonoTextSegment},
        {0x87,   pc::kMonoTextSegment},
        {0x83, pc::kColourTextSegment}
    };
    for (const Case& c : cases) {
        // Different letters show which segment was saved.
        Fill(pc::kMonoTextSegment, 'm');
        Fill(pc::kColourTextSegment, 'c');
        SetMode(c.mode);
        SaveScreen();
        Fill(c.from, 0);
        RestoreScreen();
        uint8_t want = c.from == pc::kMonoTextSegment ? 'm' : 'c';
        EXPECT_EQ(pc::MemReadByte(c.from, 0), want) << "mode " << int{c.mode};
        EXPECT_EQ(pc::MemReadByte(c.from, 3999), want) << "mode " << int{c.mode};
        EXPECT_EQ(pc::MemReadByte(c.from, 4000), 0) << "only 4000 bytes, mode " << int{c.mode};
    }
}

TEST_F(ScreenSaveTest, ASecondSaveOverwritesTheFirst)
{
    SetMode(3);
    Fill(pc::kColourTextSegment, 'a');
    SaveScreen();
    Fill(pc::kColourTextSegment, 'b');
    SaveScreen();
    Fill(pc::kColourTextSegment, 0);
    RestoreScreen();
    EXPECT_EQ(pc::MemReadByte(pc::kColourTextSegment, 100), 'b');
}

}  // namespace
