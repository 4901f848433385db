// Art packs whole-program in the headless host: a pack lists among the
// directories, Enter goes in and ".." comes out, members list with their
// SAUCE columns and view as pictures; a pack inside a pack; a pack as a
// drive; and every change inside a pack refused with the run going on.
#include "pack_maker.h"
#include "program_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using e2e::ListLine;
using e2e::Sandbox;
namespace fs = std::filesystem;

// Five CR LF ended values, the last two empty, come before the explanatory text. The toggle tests
// rely on this exact text: one compares the whole file with it, another expects only the third
// value to change.
constexpr const char* kConfig =
    "1\r\nON\r\nON\r\n\r\n\r\nline 1: screen mode.. \r\n      : 1 = 80x25\r\n"
    "      : 2 = 80x50\r\nline 2: autoscroll ON or OFF\r\nline 3: bouncy ON or OFF\r\n";

// Builds the trailer that goes after a picture's own bytes: the end-of-file character 1Ah, then a
// 128-byte SAUCE record. The title starts at offset 7 and the author at offset 42, so a title may
// take at most 35 bytes before the author overwrites it.
std::string Sauce(const std::string& title, const std::string& author)
{
    std::string record(128, '\0');
    // Each replace swaps as many bytes as it writes, so the record stays 128 long and unset fields
    // stay zero. "Zed logo" fills offsets 7 to 14 and leaves 15 to 41 as they were.
    record.replace(0, 7, "SAUCE00");
    record.replace(7, title.size(), title);
    record.replace(42, author.size(), author);
    return "\x1a" + record;
}

// A month's release of our own making: two pictures with SAUCE records, a
// folder, the description and the news.
std::vector<PackMember> Release()
{
    // The members are deliberately not in listing order, and their names mix upper and lower case.
    // The tests expect folders first, then names in upper case and sorted: NEWS, AA-INTRO.ANS,
    // FILE_ID.DIZ, ZZ-LOGO.ANS.
    return {
        {  "FILE_ID.DIZ",                                "our release of May",         false,     0},
        { "news/NEWS.TXT",                                      "all the news",         false,     0              },
        { "zz-logo.ans",   "\x1b[1;33mZZ LOGO\x1b[0m\r\n" + Sauce("Zed logo",       "Quib"), false,                                                                 0},
        { "AA-INTRO.ANS", "\x1b[1;36mINTRO SCREEN\x1b[0m\r\n" + Sauce("Intro", "Ice Weasel"), false,                                                                 0},
    };
}

// Shrinks each run of blanks to a single one, so expectations need not count the padding between
// list columns: "ZZ-LOGO.ANS", its title and its author end up one blank apart. A leading run also
// keeps one blank.
std::string Squeezed(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c != ' ' || out.empty() || out.back() != ' ') {
            out += c;
        }
    }
    return out;
}

// The three visible list rows, top first. There are three entries even when the dump is short or
// missing, because ListLine then returns its "<no row>" text, so indexing with [0] or [2] stays in
// range.
std::vector<std::string> Window(const Sandbox& box, const std::string& dump)
{
    auto screen = box.ScreenLines(dump);
    return {Squeezed(ListLine(screen, 20)), Squeezed(ListLine(screen, 21)),
            Squeezed(ListLine(screen, 22))};
}

std::string Cwd(const Sandbox& box, const std::string& dump)
{
    return e2e::StateField(box.ReadFile(dump), "cwd");
}

class PackRun : public ::testing::Test {
  protected:
    void SetUp() override
    {
        box.WriteFile("c/quibview.cfg", kConfig);
        box.WriteFile("c/acid0596.zip", MakePack(PackFormat::PackZip, Release()));
        // Keeps the pack's bytes as they are on disk before any run. Tests compare the file with
        // this copy afterwards, which catches any rewrite of the pack, even one that would list
        // the same.
        pack = box.ReadFile("c/acid0596.zip");
    }
    Sandbox box;
    std::string pack;
};

TEST_F(PackRun, APackListsAmongTheDirectoriesAndEnterGoesInAndComesOut)
{
    box.WriteFile("c/zpic.ans", "a picture");
    // Inside the pack the list has five entries: "..", NEWS and three files. Four Downs from ".."
    // reach ZZ-LOGO.ANS and scroll the three-row window to the last three entries; Home goes back
    // to "..", so that Enter leaves the pack.
    e2e::Run run =
        box.Start("quibview", "idle\nscreen @/top.txt\nkey Enter\nidle\n"
                              "screen @/in.txt\nstate @/in.json\nkey Down\nkey Down\n"
                              "key Down\nkey Down\nidle\nscreen @/down.txt\nkey Home\nkey Enter\n"
                              "idle\nscreen @/out.txt\nstate @/out.json\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_EQ(Window(box, "top.txt"),
              (std::vector<std::string>{"ACID0596.ZIP dir", "QUIBVIEW.CFG", "ZPIC.ANS"}));
    EXPECT_EQ(Window(box, "in.txt"),
              (std::vector<std::string>{".. dir", "NEWS dir", "AA-INTRO.ANS Intro Ice Weasel"}));
    EXPECT_EQ(Cwd(box, "in.json"), R"(C:\\ACID0596.ZIP)");
    EXPECT_EQ(Window(box, "down.txt"),
              (std::vector<std::string>{"AA-INTRO.ANS Intro Ice Weasel", "FILE_ID.DIZ",
                                        "ZZ-LOGO.ANS Zed logo Quib"}));
    EXPECT_EQ(Window(box, "out.txt")[0], "ACID0596.ZIP dir");
    EXPECT_EQ(Cwd(box, "out.json"), R"(C:\\)");
    EXPECT_EQ(box.ReadFile("c/acid0596.zip"), pack);
}

TEST_F(PackRun, EnterOnAMemberViewsItAsAnyPicture)
{
    // In the pack: "..", NEWS, AA-INTRO.ANS.
    e2e::Run run = box.Start("quibview", "idle\nkey Enter\nidle\nkey Down\nkey Down\nkey Enter\n"
                                         "idle\nscreen @/view.txt\nkey Esc\nidle\n"
                                         "screen @/back.txt\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    auto view = box.ScreenLines("view.txt");
    ASSERT_FALSE(view.empty());
    // "INTRO SCREEN" is 12 characters long. Finding it at the very start of the row shows that the
    // colour sequence before it was carried out and not drawn as text.
    EXPECT_EQ(view[0].substr(0, 12), "INTRO SCREEN");
    EXPECT_EQ(Window(box, "back.txt")[2], "AA-INTRO.ANS Intro Ice Weasel");
}

TEST_F(PackRun, APackInsideAPackOpensTheSameWay)
{
    // The inner pack is stored as the plain bytes of one member, in another format than the outer
    // one, so opening it means reading a pack out of a pack.
    std::vector<PackMember> outer = {
        {"inner.tgz", MakePack(PackFormat::PackTgz, Release()), false, 0},
        {   "README",                    "read me",      false,     0  },
    };
    box.WriteFile("c/outer.7z", MakePack(PackFormat::Pack7z, outer));
    // C:\ lists ACID0596.ZIP, OUTER.7Z; in OUTER.7Z: "..", INNER.TGZ.
    e2e::Run run = box.Start("quibview", "idle\nkey Down\nkey Enter\nidle\nscreen @/outer.txt\n"
                                         "key Down\nkey Enter\nidle\nscreen @/inner.txt\n"
                                         "state @/inner.json\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_EQ(Window(box, "outer.txt"),
              (std::vector<std::string>{".. dir", "INNER.TGZ dir", "README"}));
    EXPECT_EQ(Window(box, "inner.txt"),
              (std::vector<std::string>{".. dir", "NEWS dir", "AA-INTRO.ANS Intro Ice Weasel"}));
    // Both packs appear in the path as if they were folders, the outer one first.
    EXPECT_EQ(Cwd(box, "inner.json"), R"(C:\\OUTER.7Z\\INNER.TGZ)");
}

TEST_F(PackRun, APackMapsAsAWholeDriveAndItsTogglesStayInMemory)
{
    fs::create_directories(box.Root() / "packs");
    box.WriteFile("packs/acid-0596.zip", pack);
    // A drive map given to Start replaces its default, so C: has to be named here along with D:,
    // or the run would have no C: mapping from the test.
    std::string drives =
        "C=" + box.DriveC().string() + ";D=" + (box.Root() / "packs/acid-0596.zip").string();
    // C:\ lists ACID0596.ZIP, QUIBVIEW.CFG, A:, B:, C:, D:; End and Enter go to D:.
    e2e::Run run = box.Start("quibview",
                             "idle\nkey End\nkey Enter\nidle\nscreen @/e.txt\nstate @/e.json\n"
                             "key F3\nidle\nscreen @/toggled.txt\n",
                             "", drives);
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_EQ(Cwd(box, "e.json"), R"(D:\\)");
    // The root of a drive has no ".." entry, so NEWS is in the first row and FILE_ID.DIZ moves
    // into the window, unlike in the same pack entered from C:.
    EXPECT_EQ(
        Window(box, "e.txt"),
        (std::vector<std::string>{"NEWS dir", "AA-INTRO.ANS Intro Ice Weasel", "FILE_ID.DIZ"}));
    auto toggled = box.ScreenLines("toggled.txt");
    // Index 24 is row 25, the status line. It must show the toggle as taken, while the two file
    // comparisons below show that it was written neither to the pack nor to C:'s configuration.
    EXPECT_NE(toggled[24].find("bouncyOFF"), std::string::npos) << toggled[24];
    EXPECT_EQ(box.ReadFile("packs/acid-0596.zip"), pack);
    EXPECT_EQ(box.ReadFile("c/quibview.cfg"), kConfig);
}

TEST_F(PackRun, AToggleInsideAPackWritesTheDrivesConfiguration)
{
    e2e::Run run = box.Start("quibview", "idle\nkey Enter\nidle\nkey F3\nidle\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    // The first three values take 3 + 4 + 5 = 12 bytes once bouncy has gone from ON to OFF. Unlike
    // the pack mapped as a drive, a pack entered from C: still has C:'s configuration file to
    // write to.
    EXPECT_EQ(box.ReadFile("c/quibview.cfg").substr(0, 12), "1\r\nON\r\nOFF\r\n");
    EXPECT_EQ(box.ReadFile("c/acid0596.zip"), pack);
}

TEST_F(PackRun, DelAndTheQuestionnaireInsideAPackLeaveItAsItWas)
{
    // Del on AA-INTRO.ANS, answered yes; then F6 and the questionnaire.
    std::string script = "idle\nkey Enter\nidle\nkey Down\nkey Down\nkey Del\nidle\nkey Right\n"
                         "key Enter\nidle\nscreen @/deleted.txt\n";
    script += "key F6\nidle\ntype Ice Weasel\nkey Enter\ntype iw\nkey Enter\n";
    // The handle and "iw" are the first two answers; n from 2 to 16 gives fifteen more, 17 in all.
    // A change in the number of questions must be followed here, or the script's later keys land
    // on the wrong screen.
    for (int n = 2; n < 17; n++) {
        script += "type an answer\nkey Enter\n";
    }
    script += "idle\nscreen @/closing.txt\nkey Enter\nidle\nscreen @/after.txt\n";
    e2e::Run run = box.Start("quibview", script);
    ASSERT_EQ(run.status, 3) << run.stderrText;
    // Answering yes must leave the member listed: it still stands in the third row, after ".." and
    // NEWS.
    EXPECT_EQ(Window(box, "deleted.txt")[2], "AA-INTRO.ANS Intro Ice Weasel");
    // The message may be on any row of the closing screen, so the rows are joined and searched as
    // one text. It has to fit on one row, since a line break is put between rows.
    std::string closing;
    for (const std::string& line : box.ScreenLines("closing.txt")) {
        closing += line + "\n";
    }
    EXPECT_NE(closing.find("could not write"), std::string::npos) << closing;
    EXPECT_EQ(Window(box, "after.txt")[2], "AA-INTRO.ANS Intro Ice Weasel");
    EXPECT_EQ(box.ReadFile("c/acid0596.zip"), pack);
    // Makes sure the refused application was not put in the folder that holds the pack instead.
    EXPECT_FALSE(box.Exists("c/IW_quib.app"));
}

// Being a pack depends on the content and not on the ending .zip: the real pack opens as a folder,
// while the text file selects itself in the list of its folder.
TEST_F(PackRun, APackOnTheCommandLineStartsInsideItAndAFileNamedSoIsAPicture)
{
    box.WriteFile("c/text.zip", "no pack at all");
    struct Case {
        const char* path;
        const char* cwd;
        const char* selected;
    };
    const Case cases[] = {
        {"acid0596.zip", R"(C:\\ACID0596.ZIP)",   ".. dir"},
        {    "text.zip",             R"(C:\\)", "TEXT.ZIP"},
    };
    for (const Case& c : cases) {
        // The argument is a path of the host system, which the program has to turn into a DOS
        // path. Both runs share the sandbox and overwrite the same dumps, so each is checked
        // before the next starts.
        e2e::Run run = box.Start("quibview", "idle\nscreen @/s.txt\nstate @/s.json\n", "", "", {},
                                 {(box.DriveC() / c.path).string()});
        ASSERT_EQ(run.status, 3) << c.path << ": " << run.stderrText;
        EXPECT_EQ(run.stderrText, "") << c.path;
        EXPECT_EQ(Cwd(box, "s.json"), c.cwd) << c.path;
        EXPECT_EQ(Window(box, "s.txt")[0], c.selected) << c.path;
    }
    EXPECT_EQ(box.ReadFile("c/acid0596.zip"), pack);
}

}  // namespace
