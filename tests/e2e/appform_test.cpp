// The questionnaire end to end: quib-app on its own, and F6 in quibview.
#include "program_run.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using e2e::Sandbox;

// Runs quib-app and quibview as whole programs, each test in its own Sandbox, and compares the
// files and screen dumps they leave with what the key script typed. TypeAnswers turns a list of
// answers into that script and AnswerFile turns such a list into the expected bytes, so a test
// edits only the entries that a field alters. The array order is the field order: index 1 is the
// abbreviation, which also names the answer file. Labels are padded to 15 characters.
const char* const kLabels[17] = {
    "handle       : ", "abbreviation : ", "age          : ", "affils       : ", "past affils  : ",
    "influence    : ", "kind of ansi : ", "contact at   : ", "inet address : ", "heard of quib: ",
    "likes quib   : ", "will release : ", "def. of riped: ", "startedDrawin: ", "pic O logOs  : ",
    "info         : ", "             : ",
};

// The date is a parameter because the two programs write different ones. Both lists may be shorter
// than the form.
std::string AnswerFile(const char* date, const std::vector<std::string>& answers)
{
    // Parentheses matter here: with braces the string would hold two characters instead of 79
    // dashes.
    std::string rule(79, '-');
    std::string out = rule + "\r\n" + date + "\r\n" + rule + "\r\n";
    for (int n = 0; n < 17; n++) {
        // Fields past the end of the list count as empty, so {"x"} gives the handle line with x
        // and then sixteen bare labels.
        out += kLabels[n] + (n < static_cast<int>(answers.size()) ? answers[n] : "") + "\r\n";
    }
    return out;
}

// Types each answer and Enter; the closing key comes once the form is done.
std::string TypeAnswers(const std::vector<std::string>& typed)
{
    std::string script = "idle\n";
    for (const std::string& t : typed) {
        // An empty answer sends Enter alone, which leaves the field blank but still moves to the
        // next one.
        if (!t.empty()) {
            script += "type " + t + "\n";
        }
        script += "key Enter\n";
    }
    return script + "idle\n";
}

const std::vector<std::string> kAnswers = {
    "Ice Weasel",
    "iw",
    "19",
    "none yet",
    "the old crew",
    "everyone in the pack",
    "block ansi, some ascii",
    "the board",
    "no inet",
    "a friend",
    "the pics",
    "one pack a month",
    "copied art",
    "in 1994 for fun",
    "more pics",
    "hello there",
    "and bye",
};

TEST(QuibAppRun, AllSeventeenAnswersGiveTheFileByteForByte)
{
    Sandbox box;
    // TypeAnswers sends one Enter for each of the 17 fields; the extra one here closes the form.
    e2e::Run run = box.Start("quib-app", TypeAnswers(kAnswers) + "key Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<std::string> expected = kAnswers;
    expected[1]                       = "IW";  // the abbreviation field takes capitals
    EXPECT_EQ(box.ReadFile("c/IW_quib.app"), AnswerFile("08=01=1996", expected));
}

// Esc drops the "xy" already typed and moves on, so no label gets a value and the file name starts
// at the underscore.
TEST(QuibAppRun, EscInEveryFieldGivesBareLabelsAndTheNameWithoutAbbreviation)
{
    Sandbox box;
    std::string script = "idle\n";
    for (int n = 0; n < 17; n++) {
        script += "type xy\nkey Esc\n";
    }
    e2e::Run run = box.Start("quib-app", script + "idle\nkey Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(box.ReadFile("c/_quib.app"), AnswerFile("08=01=1996", {}));
}

TEST(QuibAppRun, FieldRulesForAgeHandleAndInfo)
{
    Sandbox box;
    // Fields not set below stay empty strings and are passed over with Enter.
    std::vector<std::string> typed(17);
    typed[0]     = std::string(40, 'h');  // only 34 fit
    typed[1]     = "ab";
    // Traced: x is dropped, 1 kept, y dropped, 2 kept, z dropped, and 3 finds the field full,
    // which leaves "12".
    typed[2]     = "x1y2z3";              // letters ignored, two digits fit
    typed[15]    = std::string(70, 'i');  // only 60 fit
    e2e::Run run = box.Start("quib-app", TypeAnswers(typed) + "key Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<std::string> expected(17);
    expected[0]      = std::string(34, 'h');
    expected[1]      = "AB";
    expected[2]      = "12";
    expected[15]     = std::string(60, 'i');
    std::string file = box.ReadFile("c/AB_quib.app");
    EXPECT_EQ(file, AnswerFile("08=01=1996", expected));
    // The line ends on both sides pin the length: a 35th h would come before the CRLF and the
    // search would fail.
    EXPECT_NE(file.find("\r\n" + std::string("handle       : ") + std::string(34, 'h') + "\r\n"),
              std::string::npos);
}

TEST(QuibAppRun, TheSameAbbreviationTwiceReplacesTheFile)
{
    Sandbox box;
    box.WriteFile("c/IW_quib.app", "an older application\r\n");
    e2e::Run run = box.Start("quib-app", TypeAnswers(kAnswers) + "key Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    // The old text begins with letters, so 79 dashes at the start show that new content took its
    // place.
    EXPECT_EQ(box.ReadFile("c/IW_quib.app").substr(0, 79), std::string(79, '-'));
}

TEST(QuibAppRun, ARefusedNameIsReportedAndLeavesOtherFilesAlone)
{
    for (const char* abbreviation : {"?", "*", "/", "\\", ":"}) {
        Sandbox box;
        box.WriteFile("c/keep.txt", "mine");
        std::vector<std::string> typed(17);
        typed[1] = abbreviation;
        // The dump comes before the closing Enter, while the message is still on the screen.
        e2e::Run run =
            box.Start("quib-app", TypeAnswers(typed) + "screen @/s.txt\nkey Enter\nidle\n");
        ASSERT_EQ(run.status, 0) << abbreviation << run.stderrText;
        std::string screen = box.ReadFile("s.txt");
        EXPECT_NE(screen.find("could not write"), std::string::npos) << abbreviation << screen;
        EXPECT_EQ(box.ReadFile("c/keep.txt"), "mine");
        size_t files = 0;
        // The walk starts at the sandbox root and not at drive C:, so a file that "/" or "\" had
        // sent elsewhere in the sandbox would be counted too.
        for (auto& e : std::filesystem::recursive_directory_iterator(box.Root())) {
            files += e.path().filename().string().find("quib.app") != std::string::npos;
        }
        EXPECT_EQ(files, 0u) << abbreviation;
    }
}

// What the closing screen says when the answer file cannot be written, and
// the file that is there afterwards ("" for none of quib-app's).
TEST(QuibAppRun, EachAbbreviationGivesItsFileOrItsRealReason)
{
    // In each row one of hostFile and reason is empty: either a file appears or a reason is shown.
    struct Case {
        const char* abbreviation;
        const char* hostFile;  // the answer file on the host, "" for none
        const char* reason;    // on row 16, "" when it was written
    };
    // The lower-case é stays as typed although plain letters become capitals, so the host name
    // keeps the same two UTF-8 bytes.
    const Case cases[] = {
        {        "\xc3\xa9",         "\xc3\xa9_quib.app",              ""}, // an initial of code page 437
        {        "\xc3\x96",         "\xc3\x96_quib.app",              ""},
        {"\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9_quib.app",              ""},
        {               ".",                          "", "bad file name"}, // two dots
        {              "a.",                          "", "bad file name"},
        {               "<",                          "", "bad file name"},
        {               "|",                          "", "bad file name"},
        {               "+",                          "", "bad file name"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        std::vector<std::string> typed(17);
        typed[1] = c.abbreviation;
        e2e::Run run =
            box.Start("quib-app", TypeAnswers(typed) + "screen @/s.txt\nkey Enter\nidle\n");
        ASSERT_EQ(run.status, 0) << c.abbreviation << run.stderrText;
        std::vector<std::string> screen = box.ScreenLines("s.txt");
        ASSERT_GE(screen.size(), 16u);
        // Row 16 is index 15, and the reason is read from the 59th character on; a line shorter
        // than 58 characters would throw.
        std::string row16 = screen[15].substr(58);
        // On an all-blank rest the search returns npos, and npos + 1 wraps to 0, so everything is
        // erased and the result equals "".
        row16.erase(row16.find_last_not_of(' ') + 1);
        EXPECT_EQ(row16, c.reason) << c.abbreviation;
        std::vector<std::string> left;
        // Every entry of the drive's root is collected, whatever its name, so a leftover temporary
        // file breaks the comparison below.
        for (auto& e : std::filesystem::directory_iterator(box.DriveC())) {
            left.push_back(e.path().filename().string());
        }
        EXPECT_EQ(left, *c.hostFile == '\0' ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.hostFile})
            << c.abbreviation << ": no temporary file stays";
    }
}

TEST(QuibAppRun, AReadOnlyEarlierFileIsReportedAsAccessDenied)
{
    REQUIRE_PERMISSIONS();
    Sandbox box;
    box.WriteFile("c/IW_quib.app", "kept\r\n");
    // Only the file is made read-only. The folder stays writable, so on a POSIX host a plain
    // rename over the file would still succeed, yet a refusal is required.
    std::filesystem::permissions(box.DriveC() / "IW_quib.app", std::filesystem::perms::owner_read);
    e2e::Run run =
        box.Start("quib-app", TypeAnswers(kAnswers) + "screen @/s.txt\nkey Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_NE(box.ReadFile("s.txt").find("access denied"), std::string::npos);
    EXPECT_EQ(box.ReadFile("c/IW_quib.app"), "kept\r\n");
}

TEST(QuibAppRun, AnAnswerFileOfAnAccentedInitialListsInQuibview)
{
    Sandbox box;
    std::vector<std::string> typed(17);
    typed[1]     = "\xc3\xa9";  // é, 82h
    e2e::Run run = box.Start("quib-app", TypeAnswers(typed) + "key Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    ASSERT_TRUE(box.Exists("c/\xc3\xa9_quib.app"));
    box.WriteFile(
        "c/quibview.cfg",
        "1\r\nON\r\nON\r\n\r\n\r\nline 1: screen mode.. \r\n      : 1 = 80x25\r\n"
        "      : 2 = 80x50\r\nline 2: autoscroll ON or OFF\r\nline 3: bouncy ON or OFF\r\n");
    // QUIBVIEW.CFG sorts first (51h before 82h); Down and Enter open the file.
    run = box.Start("quibview", "idle\nscreen @/list.txt\nkey Down\nkey Enter\nidle\n"
                                "screen @/view.txt\nkey Esc\nidle\n");
    // The Esc only goes back from the file to the list, so the script runs out with quibview still
    // open: status 3, not 0.
    ASSERT_EQ(run.status, 3) << run.stderrText;
    std::vector<std::string> list = box.ScreenLines("list.txt");
    EXPECT_EQ(e2e::ListLine(list, 20), "QUIBVIEW.CFG");
    EXPECT_EQ(e2e::ListLine(list, 21), "\xc3\xa9_QUIB.APP");
    EXPECT_NE(box.ReadFile("view.txt").find("abbreviation : \xc3\xa9"), std::string::npos)
        << box.ReadFile("view.txt");
}

TEST(QuibAppRun, AFullDiskIsReportedAndKeepsTheEarlierFile)
{
    Sandbox box;
    box.WriteFile("c/IW_quib.app", "the first application\r\n");
    // Even an empty form takes 463 bytes (174 for the heading, 17 times 17 for the labels), so 300
    // cannot hold it.
    box.SetFileSizeLimit(300);
    // The limit holds for every file the process writes: the dump goes to a pipe.
    e2e::Run run =
        box.Start("quib-app", TypeAnswers(kAnswers) + "screen /dev/stdout\nkey Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_NE(run.stdoutText.find("disk full"), std::string::npos) << run.stdoutText;
    // The old text must survive whole, so the program may not truncate this file before the new
    // one is complete.
    EXPECT_EQ(box.ReadFile("c/IW_quib.app"), "the first application\r\n");
}

TEST(QuibviewRun, F6RunsTheQuestionnaireInTheBrowsedDirectoryAndComesBack)
{
    Sandbox box;
    box.WriteFile("c/art/x.ans", "x");
    // The first Enter goes into ART, so F6 has a current folder other than the root to write to.
    std::string script = "idle\nkey Enter\nidle\nkey F6\n" + TypeAnswers(kAnswers) +
                         "key Enter\nidle\nscreen @/back.txt\nkey Esc\nidle\n";
    e2e::Run run = box.Start("quibview", script);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    std::vector<std::string> expected = kAnswers;
    expected[1]                       = "IW";
    // Started from quibview, the form carries 08=19=1996, not the 08=01=1996 of quib-app alone.
    EXPECT_EQ(box.ReadFile("c/art/IW_quib.app"), AnswerFile("08=19=1996", expected));
    // The list is rebuilt: the new file shows.
    EXPECT_NE(box.ReadFile("back.txt").find("IW_QUIB.APP"), std::string::npos)
        << box.ReadFile("back.txt");
}

}  // namespace
