// Reading "\quibview.cfg": a settings file at a drive's root may be anything
// a folder holds (an unpacked archive mapped as C:), so reading it at
// start-up takes bounded work, whatever its size.
#include "viewer/config.h"
#include "viewer_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Bytes this process has read so far, by the kernel's count.
uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

class ConfigTest : public ViewerTest {};

TEST_F(ConfigTest, AHugeSettingsFileIsReadOnlyAtItsStart)
{
    if (BytesRead() == 0) {
        GTEST_SKIP() << "no /proc/self/io to count the bytes read";
    }
    // Each file is its first bytes, then zeros (sparse, so they cost no
    // disk) up to 64 MiB: no line end where a line should end.
    constexpr uintmax_t kSize = uintmax_t{64} << 20;
    struct Case {
        const char* name;
        std::string start;
        int16_t mode;
        uint8_t autoScroll;
        uint8_t bouncy;
    };
    const Case cases[] = {
        {"zeros where the number should be",              "", 0, 0, 0},
        {          "zeros after the number",             "2", 2, 0, 0},
        {"zeros after the second line's ON",       "2\r\nON", 2, 0, 0}, // "ON" and zeros
        { "zeros after the third line's ON", "2\r\nON\r\nON", 2, 1, 0},
    };
    for (const Case& c : cases) {
        Boot();
        WriteFile("quibview.cfg", c.start);
        std::filesystem::resize_file(folder + "/quibview.cfg", kSize);
        uint64_t before = BytesRead();
        ASSERT_EQ(Run([] {
                      StartModules();
                      ReadConfig();
                  }),
                  0)
            << c.name;
        EXPECT_LT(BytesRead() - before, uint64_t{1} << 20) << c.name;
        EXPECT_EQ(viewer.viewMode, c.mode) << c.name;
        EXPECT_EQ(viewer.autoScroll, c.autoScroll) << c.name;
        EXPECT_EQ(viewer.bouncy, c.bouncy) << c.name;
    }
}

}  // namespace
