// What one screen leaves behind never reaches the next: the delete dialog's
// colours stay out of the help and the form, and a half-read extended key
// never ends the help by itself.
#include "program_run.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using e2e::Sandbox;

constexpr const char* kConfig = "1\r\nON\r\nON\r\n";

// The files every run starts with: the picture first in the list, so Del and
// Enter act on it.
void AddFiles(const Sandbox& box)
{
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/a.ans", "a small picture");
}

// The visible page of a `vram` dump (the help is shown from start address 0).
std::string VisiblePage(const Sandbox& box, const std::string& dump)
{
    return box.ReadFile(dump).substr(0, 25 * 160);
}

// Keys that leave the delete dialog with PipeAttr at 1Bh (answer no) or 7Bh
// (answer yes, the file deleted), and the mask dialog, whose field is 70h.
struct Before {
    const char* name;
    const char* keys;
};
const Before kBefore[] = {
    {                   "a fresh run",                                            ""},
    { "the delete dialog answered no",            "key Del\nidle\nkey Enter\nidle\n"},
    {"the delete dialog answered yes", "key Del\nidle\nkey Right\nkey Enter\nidle\n"},
    {          "the file mask dialog",             "key F7\nidle\nkey Enter\nidle\n"},
};

TEST(ScreenLeftovers, TheHelpLooksTheSameWhateverDialogCameBefore)
{
    std::string fresh;
    for (const Before& b : kBefore) {
        Sandbox box;
        AddFiles(box);
        e2e::Run run =
            box.Start("quibview", std::string("idle\n") + b.keys +
                                      "key F1\nidle\nvram @/help.bin\nscreen @/help.txt\n");
        ASSERT_EQ(run.status, 3) << b.name << run.stderrText;
        auto screen = box.ScreenLines("help.txt");
        ASSERT_FALSE(screen.empty()) << b.name;
        ASSERT_NE(screen[0].find("quib view help commands"), std::string::npos)
            << b.name << ": " << screen[0];
        std::string page = VisiblePage(box, "help.bin");
        if (fresh.empty()) {
            fresh = page;
            // The blanks the slide brings in are bright white on black.
            EXPECT_EQ(box.Attribute("help.bin", 80, 25), 0x0F) << b.name;
            continue;
        }
        ASSERT_EQ(page.size(), fresh.size()) << b.name;
        for (size_t i = 0; i < page.size(); i += 2) {
            if (page.compare(i, 2, fresh, i, 2) != 0) {
                ADD_FAILURE() << b.name << ": the cell at column " << (i % 160) / 2 + 1 << ", row "
                              << i / 160 + 1 << " has attribute " << std::hex
                              << (page[i + 1] & 0xFF) << ", a fresh run's "
                              << (fresh[i + 1] & 0xFF);
                break;
            }
        }
    }
}

TEST(ScreenLeftovers, TheFormsAnswersKeepTheirColourWhateverDialogCameBefore)
{
    struct Case {
        const char* program;
        const char* name;
        const char* keys;
        uint8_t attr;  // of the typed answer
    };
    const Case cases[] = {
        {"quibview",                    "a fresh run","", 0x0F                                                      },
        {"quibview",  "the delete dialog answered no", "key Del\nidle\nkey Enter\nidle\n", 0x0F},
        {"quibview", "the delete dialog answered yes",
         "key Del\nidle\nkey Right\nkey Enter\nidle\n", 0x0F                                   },
        {"quib-app",                       "quib-app",                                 "", 0x07},
    };
    for (const Case& c : cases) {
        Sandbox box;
        AddFiles(box);
        std::string open = std::string(c.program) == "quibview" ? "key F6\nidle\n" : "";
        e2e::Run run     = box.Start(c.program, std::string("idle\n") + c.keys + open +
                                                    "type ab\nidle\nvram @/form.bin\n");
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        // The handle's field starts at column 46 of row 2.
        EXPECT_EQ(box.Attribute("form.bin", 46, 2), c.attr) << c.name;
        EXPECT_EQ(box.Attribute("form.bin", 47, 2), c.attr) << c.name;
    }
}

TEST(ScreenLeftovers, EveryHelpWaitsForAKeyOfItsOwn)
{
    struct Case {
        const char* name;
        const char* keys;  // before the F1 whose help must stay
    };
    const Case cases[] = {
        {                       "the help left with Space","key F1\nidle\nkey Space\nidle\n"                                                           },
        {                        "the help left with Down",  "key F1\nidle\nkey Down\nidle\n"},
        {                          "the help left with F1",    "key F1\nidle\nkey F1\nidle\n"},
        {                       "the help left with Alt-X", "key F1\nidle\nkey Alt-X\nidle\n"},
 // The viewer takes the first half of the key after Esc as it leaves.
        {"a picture left with Esc and Down typed after it",
         "key Enter\nidle\nkey Esc\nkey Down\nidle\n"                                        },
    };
    for (const Case& c : cases) {
        Sandbox box;
        AddFiles(box);
        e2e::Run run = box.Start("quibview", std::string("idle\n") + c.keys +
                                                 "key F1\nidle\nscreen @/help.txt\n");
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        auto screen = box.ScreenLines("help.txt");
        ASSERT_FALSE(screen.empty()) << c.name;
        EXPECT_NE(screen[0].find("quib view help commands"), std::string::npos)
            << c.name << ": the help went out again by itself: " << screen[0];
    }
}

}  // namespace
