// quib-app's own start and end: the DOS screen saved from the text segment
// the mode byte names and put back, the banner on the starting row, the
// closing key left for DOS.
#include "appform/quib_app.h"
#include "pc/bios_data.h"
#include "pc/bios_keyboard.h"
#include "pc/memory.h"
#include "pc_test.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

class QuibAppTest : public PcTest {
  protected:
    void SetUp() override
    {
        PcTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "quib-app-XXXXXX").string();
        folder_             = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        PcTest::TearDown();
    }

    // Seventeen empty answers, then a key for the closing prompt.
    void PowerOnWithAnswers()
    {
        std::string script;
        for (int i = 0; i < 17; i++) {
            script += "key Enter\n";
        }
        script += "wait 30000\nkey F1\n";
        pc::PowerOnOptions options;
        options.drives      = "C=" + folder_.string();
        options.startFolder = folder_.string();
        PowerOn(script, options);
    }

    static void Fill(uint16_t segment, uint8_t ch, uint8_t attr)
    {
        for (uint16_t cell = 0; cell < 2000; cell++) {
            pc::MemWriteWord(segment, static_cast<uint16_t>(cell * 2),
                             static_cast<uint16_t>((ch + cell % 7) | (attr << 8)));
        }
    }
    static bool Holds(uint16_t segment, uint8_t ch, uint8_t attr, int skipRow)
    {
        for (uint16_t cell = 0; cell < 2000; cell++) {
            if (cell / 80 == skipRow - 1) {
                continue;
            }
            uint16_t want = static_cast<uint16_t>((ch + cell % 7) | (attr << 8));
            if (pc::MemReadWord(segment, static_cast<uint16_t>(cell * 2)) != want) {
                return false;
            }
        }
        return true;
    }
    static void PutCursorOnRow(uint8_t row)
    {
        pc::Registers r;
        r.ax = 0x0200;
        r.dx = static_cast<uint16_t>((row - 1) << 8);
        Int(0x10, r);
    }

    std::filesystem::path folder_;
};

TEST_F(QuibAppTest, AColourScreenComesBackWithTheBannerOnTheStartingRow)
{
    PowerOnWithAnswers();
    Fill(pc::kColourTextSegment, 'a', 0x1E);
    PutCursorOnRow(10);
    ASSERT_EQ(Run(QuibAppMain), 0);
    EXPECT_TRUE(Holds(pc::kColourTextSegment, 'a', 0x1E, 10));
    EXPECT_NE(ScreenRow(10).find("quib-app"), std::string::npos) << ScreenRow(10);
    EXPECT_EQ(pc::KbdRingCount(), 1) << "the closing key stays for DOS";
    EXPECT_TRUE(std::filesystem::exists(folder_ / "_quib.app"));
}

TEST_F(QuibAppTest, AMonochromeScreenIsSavedFromAndRestoredToB000)
{
    PowerOnWithAnswers();
    Fill(pc::kMonoTextSegment, 'm', 0x70);
    pc::MemWriteByte(pc::kBdaSegment, pc::kBdaVideoMode, 7);
    PutCursorOnRow(3);
    ASSERT_EQ(Run(QuibAppMain), 0);
    // Every row of the monochrome screen, the banner's too: the banner is
    // written to colour text memory, as all of the program's output is.
    EXPECT_TRUE(Holds(pc::kMonoTextSegment, 'm', 0x70, 0));
}

}  // namespace
