// quibview end to end in the headless host: start-up, configuration,
// listing, moving, directories, dialogs, help and shutdown.
#include "program_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using e2e::ListLine;
using e2e::Sandbox;

// The whole text the program writes when it finds no configuration: three value lines (view mode,
// autoscroll, bouncy), two empty lines, then help for whoever edits it. Tests compare it byte for
// byte, so a change to the program's default text must be repeated here. Most tests also write it
// beforehand, to start from known settings.
constexpr const char* kDefaultConfig =
    "1\r\nON\r\nON\r\n\r\n\r\nline 1: screen mode.. \r\n      : 1 = 80x25\r\n"
    "      : 2 = 80x50\r\nline 2: autoscroll ON or OFF\r\nline 3: bouncy ON or OFF\r\n";

// Builds the file expected after a toggle: new values on top, the default's help text below.
std::string Config(const char* mode, const char* autoScroll, const char* bouncy)
{
    std::string rest = kDefaultConfig;
    // The first double line end begins at offset 9, directly after the third value, so the rest
    // still starts with that value's own line end.
    rest             = rest.substr(rest.find("\r\n\r\n"));
    // Skipping two characters drops that line end, which has just been added after the bouncy
    // value. Config("1", "ON", "ON") therefore gives back kDefaultConfig exactly.
    return std::string(mode) + "\r\n" + autoScroll + "\r\n" + bouncy + "\r\n" + rest.substr(2);
}

// Strips trailing spaces only, so that an expected screen row can be written without its padding.
std::string RTrim(std::string s)
{
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// Makes the 128-byte record that a picture file carries at its very end. The text fields are not
// padded: what a title or author leaves free stays zero.
std::string Sauce(const std::string& title, const std::string& author)
{
    std::string record(128, '\0');
    // Each replace overwrites as many bytes as it inserts, so the record keeps its 128 bytes and
    // the later offsets stay right.
    record.replace(0, 5, "SAUCE");
    record.replace(5, 2, "00");
    record.replace(7, title.size(), title);
    // The title field runs from 7 to 41. The author is written second, so it overwrites whatever a
    // title of more than 35 characters spilled into its field.
    record.replace(42, author.size(), author);
    return record;
}

// No configuration is written to the sandbox here, unlike in most other tests, so the program has
// to create the file itself.
TEST(QuibviewRun, FirstStartCreatesTheConfigurationAndEscEndsAtTheExitPicture)
{
    Sandbox box;
    e2e::Run run =
        box.Start("quibview", "idle\nscreen @/browser.txt\nkey Esc\nidle\nstate @/end.json\n");
    // Status 0 because Esc ends the program. The scripts that leave it running when they finish
    // expect 3 instead.
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(box.ReadFile("c/quibview.cfg"), kDefaultConfig);
    auto screen = box.ScreenLines("browser.txt");
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(RTrim(screen[24]),
              "f1: help  f2: view mode (80x25)  f3: bouncyON   f4: autoscrollON   esc: exit");
    std::string state = box.ReadFile("end.json");
    EXPECT_EQ(e2e::StateField(state, "cursor.row"), "8") << state;
    // The state file is JSON and StateField returns its raw text, so one DOS backslash shows as
    // two: this is the folder C:\.
    EXPECT_EQ(e2e::StateField(state, "cwd"), R"(C:\\)") << state;
}

struct ToggleCase {
    const char* keys;
    std::string config;
};

// Each case starts without a file, hence from the defaults 1, ON, ON. The table also pairs the
// keys: Alt-B does what F3 does, and Alt-A and F3 together switch both settings off. Alt-C twice
// goes from 80x25 to 80x50 and back.
TEST(QuibviewRun, EveryToggleRewritesTheConfigurationAtOnce)
{
    const ToggleCase cases[] = {
        {              "key F2\n", Config("2",  "ON",  "ON")},
        {"key Alt-C\nkey Alt-C\n", Config("1",  "ON",  "ON")},
        {              "key F3\n", Config("1",  "ON", "OFF")},
        {           "key Alt-B\n", Config("1",  "ON", "OFF")},
        {              "key F4\n", Config("1", "OFF",  "ON")},
        {   "key Alt-A\nkey F3\n", Config("1", "OFF", "OFF")},
    };
    for (const ToggleCase& c : cases) {
        Sandbox box;
        // Written before the program quits, so the file is checked mid-run.
        std::string script = std::string("idle\n") + c.keys + "idle\n";
        e2e::Run run       = box.Start("quibview", script);
        EXPECT_EQ(run.status, 3) << c.keys << run.stderrText;
        EXPECT_EQ(box.ReadFile("c/quibview.cfg"), c.config) << c.keys;
    }
}

// What the cases pin down: of the mode line only the leading digit counts, so "2 and more" is
// 80x50. ON must match exactly, so "on" and "ON " mean OFF. Mode 3 leaves the mode's name out of
// the status line, and with "x" as the mode both settings show OFF although their lines say ON.
TEST(QuibviewRun, HandEditedConfigurationIsReadByItsRules)
{
    struct Case {
        const char* file;
        const char* status;
    } cases[] = {
        {"2 and more\r\nON\r\nOFF\r\n",
         "f1: help  f2: view mode (80x50)  f3: bouncyOFF  f4: autoscrollON"                         },
        {         "3\r\non\r\nON \r\n", "f1: help  f2: view mode ( f3: bouncyOFF  f4: autoscrollOFF"},
        {          "x\r\nON\r\nON\r\n", "f1: help  f2: view mode ( f3: bouncyOFF  f4: autoscrollOFF"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", c.file);
        e2e::Run run = box.Start("quibview", "idle\nscreen @/s.txt\n");
        EXPECT_EQ(run.status, 3) << run.stderrText;
        auto screen = box.ScreenLines("s.txt");
        ASSERT_EQ(screen.size(), 25u);
        // Compares only as much of the row as the case spells out, which leaves the part after the
        // autoscroll setting unchecked.
        EXPECT_EQ(RTrim(screen[24]).substr(0, std::string(c.status).size()), c.status) << c.file;
        EXPECT_EQ(box.ReadFile("c/quibview.cfg"), c.file) << "read only, never rewritten";
    }
}

// Names are created out of order (zdir before adir, b.ans before a.txt), so the listing can only
// match if the program sorts within each group. The dot file must not appear at all: A.TXT follows
// ZDIR directly.
TEST(QuibviewRun, ListsDirectoriesThenFilesThenDrives)
{
    Sandbox box;
    std::filesystem::create_directories(box.DriveC() / "zdir");
    std::filesystem::create_directories(box.DriveC() / "adir");
    box.WriteFile("c/b.ans", "plain");
    box.WriteFile("c/a.txt", "hello");
    box.WriteFile("c/.hidden", "secret");
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    // ADIR ZDIR A.TXT B.ANS QUIBVIEW.CFG A: B: C: (drive C alone is mapped).
    e2e::Run run = box.Start("quibview", "idle\nscreen @/s1.txt\nkey PgDn\nidle\nscreen @/s2.txt\n"
                                         "key Home\nkey End\nidle\nscreen @/s3.txt\n"
                                         "key PgUp\nkey PgUp\nidle\nscreen @/s4.txt\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    // The list's first entry is on screen row 20 as long as the window has not moved.
    auto s1 = box.ScreenLines("s1.txt");
    EXPECT_EQ(ListLine(s1, 20), "ADIR              dir");
    EXPECT_EQ(ListLine(s1, 21), "ZDIR              dir");
    EXPECT_EQ(ListLine(s1, 22), "A.TXT");
    // PgDn near the end puts the selection on the last entry, at the window's top.
    auto s2 = box.ScreenLines("s2.txt");
    EXPECT_EQ(ListLine(s2, 20), "C:                drive");
    EXPECT_EQ(ListLine(s2, 21), "");
    // End selects the same last entry as PgDn did, but keeps the window filled: C: stands on row
    // 22 with A: and B: above it, not alone on row 20.
    auto s3 = box.ScreenLines("s3.txt");
    EXPECT_EQ(ListLine(s3, 20), "A:                drive");
    EXPECT_EQ(ListLine(s3, 21), "B:                drive");
    EXPECT_EQ(ListLine(s3, 22), "C:                drive");
    // PgUp twice from the end stops on the first entry.
    auto s4 = box.ScreenLines("s4.txt");
    EXPECT_EQ(ListLine(s4, 20), "ADIR              dir");
}

TEST(QuibviewRun, SauceTitleAndAuthorAreCut)
{
    Sandbox box;
    // The title has 40 characters and the author 20. The listing gives them 27 and 19, after a
    // name column of 18. The title's last five characters are already lost in the record, but they
    // lie far beyond the cut, so the expected line does not depend on them.
    box.WriteFile("c/b.ans",
                  std::string(200, 'x') +
                      Sauce("A title that runs well past twenty-seven", "An artist of twenty!"));
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    e2e::Run run = box.Start("quibview", "idle\nscreen @/s.txt\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_EQ(ListLine(box.ScreenLines("s.txt"), 20),
              "B.ANS             A title that runs well pastAn artist of twenty");
}

// DOS sizes are 32-bit: a SAUCE record shows at the end of any file up to
// 4 GiB - 1; a larger file lists as a plain one. The files are sparse.
TEST(QuibviewRun, SauceTitlesShowForFilesUpTo4GiB)
{
    // Widened before the shift so that products such as 5 * kGiB are computed in 64 bits; 3 * 2^30
    // would already overflow a 32-bit int.
    constexpr uintmax_t kGiB = uintmax_t{1} << 30;
    // The columns by count: 7 + 11 = 18 for the name and 9 + 18 = 27 for the title, after which
    // the author follows.
    const std::string titled =
        "BIG.ANS" + std::string(11, ' ') + "Far title" + std::string(18, ' ') + "Artist";
    struct Case {
        const char* name;
        uintmax_t recordAt;  // zeros before the record
        uintmax_t size;      // zeros after it to this size
        std::string line;
    };
    // clang-format off
    const Case cases[] = {
        {"2 GiB - 1", 2 * kGiB - 129, 2 * kGiB - 1, titled},
        {"2 GiB", 2 * kGiB - 128, 2 * kGiB, titled},
        {"3 GiB", 3 * kGiB - 128, 3 * kGiB, titled},
        {"4 GiB - 1", 4 * kGiB - 129, 4 * kGiB - 1, titled},
        {"4 GiB", 4 * kGiB - 128, 4 * kGiB, "BIG.ANS"},
        {"5 GiB", 5 * kGiB - 128, 5 * kGiB, "BIG.ANS"},
        // Where a size clamped to 4 GiB - 1 would look for it.
        {"5 GiB, a record at 4 GiB - 129", 4 * kGiB - 129, 5 * kGiB, "BIG.ANS"},
    };
    // clang-format on
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kDefaultConfig);
        std::filesystem::path big = box.DriveC() / "big.ans";
        // resize_file needs a file that exists, so an empty one is made first.
        std::ofstream(big).close();
        // Growing the file this way fills it with zeros without writing gigabytes.
        std::filesystem::resize_file(big, c.recordAt);
        // Append mode keeps the zeros and puts the record right behind them, at recordAt. The
        // stream is a temporary, so it is flushed and closed at the end of the statement, before
        // the next resize.
        std::ofstream(big, std::ios::binary | std::ios::app) << Sauce("Far title", "Artist");
        // Changes nothing where the record already ends the file, as at 2 GiB - 129 + 128 = 2 GiB
        // - 1. Only the last case grows here, from 4 GiB - 1 to 5 GiB, which leaves its record in
        // the middle.
        std::filesystem::resize_file(big, c.size);
        e2e::Run run = box.Start("quibview", "idle\nscreen @/s.txt\n");
        ASSERT_EQ(run.status, 3) << c.name << ": " << run.stderrText;
        EXPECT_EQ(ListLine(box.ScreenLines("s.txt"), 20), c.line) << c.name;
    }
}

TEST(QuibviewRun, EnterGoesIntoADirectoryAndTwoDotsComeBack)
{
    Sandbox box;
    box.WriteFile("c/art/pic.ans", "hi");
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    // Neither Enter needs a cursor key: ART is the first entry of the root, and ".." is the first
    // entry inside ART.
    e2e::Run run = box.Start("quibview", "idle\nkey Enter\nidle\nscreen @/in.txt\nstate @/in.json\n"
                                         "key Enter\nidle\nscreen @/out.txt\nstate @/out.json\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    auto in = box.ScreenLines("in.txt");
    EXPECT_EQ(ListLine(in, 20), "..                dir");
    EXPECT_EQ(ListLine(in, 21), "PIC.ANS");
    EXPECT_EQ(e2e::StateField(box.ReadFile("in.json"), "cwd"), R"(C:\\ART)");
    EXPECT_EQ(ListLine(box.ScreenLines("out.txt"), 20), "ART               dir");
    EXPECT_EQ(e2e::StateField(box.ReadFile("out.json"), "cwd"), R"(C:\\)");
}

// The dialog opens with "no" selected, so Enter alone must keep the file. Each case gets a fresh
// sandbox because one of them really deletes it.
TEST(QuibviewRun, DeleteRemovesOnlyTheConfirmedFile)
{
    struct Case {
        const char* keys;
        bool deleted;
    } cases[] = {
        {                             "key Del\nidle\nkey Enter\n", false}, // the answer starts at no
        {                  "key Del\nidle\nkey Right\nkey Enter\n",  true}, // flipped to yes
        {"key Del\nidle\nkey Esc\nkey Left\nkey Left\nkey Enter\n", false}, // Esc does not end it
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kDefaultConfig);
        box.WriteFile("c/doomed.ans", "bye");
        // DOOMED.ANS is first; QUIBVIEW.CFG second.
        e2e::Run run = box.Start("quibview", std::string("idle\n") + c.keys + "idle\n");
        EXPECT_EQ(run.status, 3) << run.stderrText;
        EXPECT_EQ(!box.Exists("c/doomed.ans"), c.deleted) << c.keys;
        // The neighbouring entry must survive whatever the answer was.
        EXPECT_TRUE(box.Exists("c/quibview.cfg")) << c.keys;
    }
}

TEST(QuibviewRun, DelOnADirectoryDoesNothing)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    std::filesystem::create_directories(box.DriveC() / "keep");
    // KEEP is the first entry, so Del is aimed at it. Right and Enter are the keys that confirm a
    // deletion for a file: if Del did open the dialog here, they would answer yes.
    e2e::Run run = box.Start("quibview", "idle\nkey Del\nkey Right\nkey Enter\nidle\n");
    EXPECT_EQ(run.status, 3) << run.stderrText;
    EXPECT_TRUE(std::filesystem::is_directory(box.DriveC() / "keep"));
}

// Only the three characters after the fixed "*." are typed, in either case. NOTE.TXT sorts before
// PIC.ANS, so PIC.ANS can reach the first row only if the mask hides NOTE.TXT. Enter alone, or a
// space, leaves all files listed.
TEST(QuibviewRun, FileMaskDialogKeepsStarDotAndThreeCharacters)
{
    struct Case {
        const char* typed;
        const char* firstFile;
    } cases[] = {
        { "type ANS\n",  "PIC.ANS"},
        { "type ans\n",  "PIC.ANS"},
        {           "", "NOTE.TXT"},
        {"key Space\n", "NOTE.TXT"},
    };
    for (const auto& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kDefaultConfig);
        box.WriteFile("c/pic.ans", "x");
        box.WriteFile("c/note.txt", "x");
        e2e::Run run = box.Start("quibview", std::string("idle\nkey F7\nidle\n") + c.typed +
                                                 "key Enter\nidle\nscreen @/s.txt\n");
        EXPECT_EQ(run.status, 3) << run.stderrText;
        EXPECT_EQ(ListLine(box.ScreenLines("s.txt"), 20), c.firstFile) << c.typed;
    }
}

TEST(QuibviewRun, HelpSlidesInAndOut)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    e2e::Run run = box.Start("quibview", "idle\nkey F1\nidle\nscreen @/help.txt\nkey Space\nidle\n"
                                         "screen @/back.txt\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    auto help = box.ScreenLines("help.txt");
    ASSERT_EQ(help.size(), 25u);
    EXPECT_NE(help[0].find("quib view help commands"), std::string::npos) << help[0];
    // After the key the help has to be gone completely: its heading, the list and the status line
    // are checked separately, since each lies in a different part of the screen.
    auto back = box.ScreenLines("back.txt");
    EXPECT_EQ(back[0].find("quib view help commands"), std::string::npos);
    EXPECT_EQ(ListLine(back, 20), "QUIBVIEW.CFG");
    EXPECT_EQ(RTrim(back[24]).substr(0, 9), "f1: help ");
}

TEST(QuibviewRun, AFailedDriveChangeReturnsToTheStartDirectory)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    std::filesystem::create_directories(box.DriveC() / "sub");
    // List in C:\SUB: "..", A:, B:, C:. A: is not mapped.
    e2e::Run run =
        box.Start("quibview", "idle\nkey Down\nkey Enter\nidle\nstate @/s.json\n", "c/sub");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    // The change to A: fails, and the program must end up in C:\SUB, where it was started, not in
    // the root of C:.
    EXPECT_EQ(e2e::StateField(box.ReadFile("s.json"), "cwd"), R"(C:\\SUB)");
}

}  // namespace

namespace {

// COMSPEC names a script in place of a real shell. What it prints arrives in the run's stdout, so
// the test can read how it was started.
TEST(QuibviewRun, F5RunsTheShellWhereTheBrowserIsWithTheQuibviewPrompt)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    std::filesystem::create_directories(box.DriveC() / "art");
    // The "shell" prints its arguments, folder and environment, then ends
    // as EXIT would; the browser comes back.
    box.WriteFile("shell.sh", "#!/bin/sh\necho \"args:$#\"\necho \"pwd:$(pwd)\"\nenv\n");
    // The script must be executable, or it could not be started as a program.
    std::filesystem::permissions(box.Root() / "shell.sh", std::filesystem::perms::owner_all);
    e2e::Run run = box.Start("quibview", "idle\nkey Enter\nidle\nkey F5\nidle\nscreen @/back.txt\n",
                             "", "", {"COMSPEC=" + (box.Root() / "shell.sh").string()});
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_NE(run.stdoutText.find("args:0\n"), std::string::npos) << run.stdoutText;
    // Enter went into ART before F5, so the shell has to start in the host folder behind C:\ART,
    // under its host name in lower case.
    EXPECT_NE(run.stdoutText.find("pwd:" + (box.DriveC() / "art").string() + "\n"),
              std::string::npos)
        << run.stdoutText;
    EXPECT_NE(run.stdoutText.find("PROMPT=quibview v1.0 shell$_$P$G\n"), std::string::npos)
        << run.stdoutText;
    // The prompt goes out in two forms: PROMPT with DOS codes and PS1, which Unix shells read.
    EXPECT_NE(run.stdoutText.find("PS1=quibview v1.0 shell"), std::string::npos) << run.stdoutText;
    // Back in the browser, whose list was not rebuilt.
    EXPECT_EQ(ListLine(box.ScreenLines("back.txt"), 20), "..                dir");
}

// A host environment that fills the 32 KiB DOS block leaves no room for the
// prompt: the shell starts all the same, without what did not fit, and the
// program says so once it has given the screen back.
TEST(QuibviewRun, F5StartsTheShellWhenTheEnvironmentIsFull)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    box.WriteFile("shell.sh", "#!/bin/sh\necho \"args:$#\"\nenv\n");
    std::filesystem::permissions(box.Root() / "shell.sh", std::filesystem::perms::owner_all);
    // Small entries fill the block to within one of them, before COMSPEC.
    std::vector<std::string> env;
    for (int i = 0; i < 1000; i++) {
        // Each entry takes 15 + 26 characters and a terminating zero, 42 bytes. A thousand of them
        // need 42,000 bytes where the block holds 32,768. Counting from 1000 keeps the numbers
        // four digits wide, so the entries are all equally long.
        env.push_back("QUIB_FILL_" + std::to_string(1000 + i) + "=" + std::string(26, 'x'));
    }
    // COMSPEC and HOME come after the fillers, so copying the entries in order until the block is
    // full would lose them. The checks below require both to reach the shell.
    env.push_back("COMSPEC=" + (box.Root() / "shell.sh").string());
    env.push_back("HOME=" + box.Root().string());
    e2e::Run run = box.Start("quibview", "idle\nkey F5\nidle\nscreen @/back.txt\n", "", "", env);
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_NE(run.stdoutText.find("args:0\n"), std::string::npos) << "the shell ran";
    // The leading line end ties each name to the start of a line, so a longer name ending in, say,
    // PATH does not count. It also works for the first variable, which follows the "args" line.
    const char* const kept[] = {"\nCOMSPEC=",
                                "\nPATH=",
                                "\nHOME=",
                                "\nPROMPT=quibview v1.0 shell",
                                "\nPS1=quibview v1.0 shell",
                                "\nQUIB_FILL_1000="};
    for (const char* k : kept) {
        EXPECT_NE(run.stdoutText.find(k), std::string::npos) << k;
    }
    EXPECT_EQ(run.stdoutText.find("QUIB_FILL_1999="), std::string::npos) << "the last did not fit";
    // Over two hundred entries are left out, yet the program must report them in a single line.
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    // The text stops before the number, so the test does not fix which filler is the first to be
    // left out.
    EXPECT_NE(run.stderrText.find("quibview: the DOS environment (32 KiB) was full: the shell "
                                  "started without QUIB_FILL_"),
              std::string::npos)
        << run.stderrText;
    std::vector<std::string> back = box.ScreenLines("back.txt");
    ASSERT_EQ(back.size(), 25u);
    EXPECT_EQ(back[24].substr(0, 8), "f1: help") << "back in the browser";
}

}  // namespace

namespace {

// D: has no configuration at first. The toggle creates a complete one there, with the settings
// read from C: and bouncy flipped, while the file on C: stays as it was.
TEST(QuibviewRun, AToggleOnAnotherDriveWritesThatDrivesConfiguration)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    std::filesystem::create_directories(box.Root() / "d");
    std::string drives = "C=" + box.DriveC().string() + ";D=" + (box.Root() / "d").string();
    // C:\ lists QUIBVIEW.CFG, A:, B:, C:, D:; End and Enter go to D:.
    e2e::Run run = box.Start(
        "quibview", "idle\nkey End\nkey Enter\nidle\nkey F3\nidle\nstate @/s.json\n", "", drives);
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_EQ(e2e::StateField(box.ReadFile("s.json"), "cwd"), R"(D:\\)");
    EXPECT_EQ(box.ReadFile("d/quibview.cfg"), Config("1", "ON", "OFF"));
    EXPECT_EQ(box.ReadFile("c/quibview.cfg"), kDefaultConfig);
}

}  // namespace

namespace {

// The list would be QUIBVIEW.CFG, A:, B:, C:. Had the typed keys survived the start-up, End would
// have moved the selection away from the first entry.
TEST(QuibviewRun, KeysTypedDuringStartUpNeverReachTheBrowser)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    // Typed at once: they reach the BIOS buffer during the system report.
    e2e::Run run = box.Start("quibview", "key Down\nkey Down\nkey End\nidle\nvram @/v.bin\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    // Attribute 3Fh, white on cyan, marks the selected row; 0Fh, white on black, is an ordinary
    // one. The colours tell what a text dump of the screen cannot.
    EXPECT_EQ(box.Attribute("v.bin", 9, 20), 0x3F) << "the first entry is still selected";
    EXPECT_EQ(box.Attribute("v.bin", 9, 21), 0x0F);
}

// Three dumps of the palette are compared: during the first fade, after it, and shortly after the
// return from the viewer. The 2500 ms wait has to end before the fade does, so a longer or shorter
// start-up may require another value.
TEST(QuibviewRun, OnlyTheFirstBrowserScreenFadesIn)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kDefaultConfig);
    box.WriteFile("c/a.ans", "hello");
    // Mid-fade on the first screen; back from the viewer the palette is whole at once.
    e2e::Run run =
        box.Start("quibview", "wait 2500\nstate @/fading.json\nidle\nstate @/first.json\n"
                              "key Enter\nidle\nkey Esc\nwait 30\nstate @/back.json\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    // Cuts the palette out of the state as raw text, from its key up to the first closing bracket.
    // Equality is all the test needs, so the numbers are not parsed.
    auto dac = [&](const char* name) {
        std::string json = box.ReadFile(name);
        size_t at        = json.find("\"dac\"");
        return json.substr(at, json.find(']', at) - at);
    };
    EXPECT_NE(dac("fading.json"), dac("first.json")) << "the first screen fades in";
    // Only 30 ms pass after Esc, so a second fade would still be under way and the palettes would
    // differ.
    EXPECT_EQ(dac("back.json"), dac("first.json")) << "a return shows it at once";
}

}  // namespace
