#include "viewer_fixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Real art of the period, read where it lies (never copied into the project).
const std::string kCorpus = std::string(QUIB_SOURCE_DIR) + "/../shared/corpus/ansi";

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kCorpus, ec)) {
        if (e.is_regular_file()) {
            names.push_back(e.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// FNV-1a over the whole text segment and the picture's height.
uint64_t PictureHash()
{
    uint64_t h = 14695981039346656037ull;
    auto mix   = [&](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    const uint8_t* text = pc::MemColourText();
    for (int i = 0; i < 0x10000; ++i) {
        mix(text[i]);
    }
    mix(static_cast<uint8_t>(AnsiMaxRow));
    mix(static_cast<uint8_t>(AnsiMaxRow >> 8));
    return h;
}

class CorpusTest : public ViewerTest {
  protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (!std::filesystem::is_directory(kCorpus)) {
            GTEST_SKIP() << kCorpus << " is absent";
        }
        names = CorpusFiles();
        ASSERT_FALSE(names.empty());
    }
    std::vector<std::string> names;
};

struct Loaded {
    uint16_t height = 0;
    uint16_t col    = 0;
    uint64_t hash   = 0;
};

TEST_F(CorpusTest, EveryFileLoadsInBothModes)
{
    const int16_t modes[] = {kViewMode80x25, kViewMode80x50};
    for (int16_t mode : modes) {
        Boot({}, kCorpus);
        std::vector<Loaded> loaded;
        ASSERT_EQ(Run([&] {
                      StartModules();
                      for (const std::string& name : names) {
                          LoadInMode(name, mode);
                          loaded.push_back({AnsiMaxRow, AnsiCol, PictureHash()});
                      }
                  }),
                  0)
            << "mode " << mode;
        ASSERT_EQ(loaded.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            const Loaded& l = loaded[i];
            EXPECT_GE(l.height, 1) << names[i] << " in mode " << mode;
            EXPECT_LE(l.height, 205 + 256) << names[i] << " in mode " << mode;
            EXPECT_LE(l.col, 80) << names[i] << " in mode " << mode;
        }
    }
}

// A handful pinned by the cells they leave, so that a change in the
// interpreter or the loader that alters a real picture shows here. Chosen
// for what they use: save and restore, clears, cursor moves, a SAUCE record
// after Ctrl-Z, a redrawn animation in both modes (its clears follow the
// mode), and a picture cut at row 205. Each was looked at rendered before
// its value was taken.
TEST_F(CorpusTest, AFewPicturesLeaveTheseCells)
{
    struct Case {
        const char* name;
        int16_t mode;
        uint16_t height;
        uint64_t hash;
    };
    const Case cases[] = {
        {  "1STCAV.ANS", kViewMode80x25,  25, 0xa67c4af1be67f4e3},
        { "3T-WOW1.ANS", kViewMode80x25, 202, 0x4ce8fdd949ba4542},
        {    "TUE1.ANS", kViewMode80x25,  52, 0xb977fd4b1ac698ab},
        {   "BOSS2.ANS", kViewMode80x50,  25, 0xe8789e3f812ef3b3},
        {   "ANSI4.ANS", kViewMode80x25,  25, 0x6787c389a75e662b},
        {"UG12LOGO.ANS", kViewMode80x25, 205, 0xfca5908d3268ae61},
        {   "ANSI4.ANS", kViewMode80x50,  25, 0x6787c389a75e662b},
    };
    for (const Case& c : cases) {
        if (std::find(names.begin(), names.end(), c.name) == names.end()) {
            ADD_FAILURE() << c.name << " is missing from the corpus";
            continue;
        }
        Boot({}, kCorpus);
        Loaded l;
        ASSERT_EQ(Run([&] {
                      StartModules();
                      LoadInMode(c.name, c.mode);
                      l = {AnsiMaxRow, AnsiCol, PictureHash()};
                  }),
                  0);
        EXPECT_EQ(l.height, c.height) << c.name;
        EXPECT_EQ(l.hash, c.hash) << c.name << std::hex << " hash 0x" << l.hash;
    }
}

// The whole viewer on every file, in both modes with automatic scrolling
// on: Esc stops it, the loop or the static wait takes the second Esc, and
// the viewer leaves as it should.
TEST_F(CorpusTest, TheViewerShowsAndLeavesEveryFile)
{
    const int16_t modes[] = {kViewMode80x25, kViewMode80x50};
    for (int16_t mode : modes) {
        for (const std::string& name : names) {
            Boot({}, kCorpus);
            QueueKeys({kEsc, kEsc});
            ASSERT_EQ(View(name, mode, true, true), 0) << name << " in mode " << mode;
            EXPECT_EQ(Display().startAddress, 0) << name;
            EXPECT_EQ(Display().rows, 25) << name;
        }
    }
}

}  // namespace
