// The programs' command line, whole-program in the headless host: a folder
// or a picture to start at, the options, and bad usage stopping the run
// before anything starts.
#include "program_run.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::ListLine;
using e2e::Sandbox;
namespace fs = std::filesystem;

// Starts both programs with various arguments and checks what the command line made of them.
// MakeDrive fills a sandbox, Start runs a program with a key script, and the tests read back the
// exit status, the two output streams and the dumps the script asked for. Status 3 means the
// script ran out while the program was still up, 2 is bad usage, and 0 is help, version or a
// normal end. A missing s.txt shows that the program was stopped before its script began.
constexpr const char* kConfig =
    "1\r\nON\r\nON\r\n\r\n\r\nline 1: screen mode.. \r\n      : 1 = 80x25\r\n"
    "      : 2 = 80x50\r\nline 2: autoscroll ON or OFF\r\nline 3: bouncy ON or OFF\r\n";
// No key in this script leaves the program. The dump names are fixed: StartDirectory reads
// st.json, and the tests look for s.txt and v.bin.
constexpr const char* kDumps = "idle\nscreen @/s.txt\nvram @/v.bin\nstate @/st.json\n";
constexpr uint8_t kSelected  = 0x3F;  // bright white on cyan

// Drive C: holds a configuration (no notice at start), c/art with a folder
// and four pictures (one with a long host name), c/other, a picture whose
// name begins with '-', and c/many, whose 230 pictures pass the list's 225.
void MakeDrive(const Sandbox& box)
{
    box.WriteFile("c/quibview.cfg", kConfig);
    // SUB stays empty, so a listing of it goes straight from ".." to the drives.
    fs::create_directories(box.DriveC() / "art" / "sub");
    for (const char* name : {"aaa.ans", "pic.ans", "My Long Picture.ansi", "zzz.ans"}) {
        // Each picture holds its own host name, so a screen dump tells which one was opened;
        // c/other/pic.ans shares a name with one of them but not its text.
        box.WriteFile(fs::path("c/art") / name, std::string("picture ") + name);
    }
    box.WriteFile("c/art/quibview.cfg", kConfig);  // for a run with C: there
    box.WriteFile("c/other/pic.ans", "another picture");
    box.WriteFile("c/-dash.ans", "dash");
    for (int n = 0; n < 230; n++) {
        // Adding 1000 and cutting the first digit pads with zeros: 7 becomes 1007 and then "007".
        // Sorting by name is then the same as sorting by number.
        std::string name = std::to_string(1000 + n).substr(1);
        box.WriteFile("c/many/p" + name + ".ans", "x");
    }
}

// Counts line ends, not pieces of text: "a\nb" gives 1.
int Lines(const std::string& s)
{
    int n = 0;
    for (char c : s) {
        n += c == '\n' ? 1 : 0;
    }
    return n;
}

// The value comes back with its JSON escapes, so C:\ART arrives with two backslashes and must be
// undone before it is compared.
std::string StartDirectory(const Sandbox& box)
{
    std::string escaped = e2e::StateField(box.ReadFile("st.json"), "cwd");
    std::string out;
    for (size_t i = 0; i < escaped.size(); i++) {
        // Steps over the backslash so that the character after it is copied as it stands. This
        // suits escaped backslashes and quotes, but an escape such as \n would come out as the
        // letter n.
        i += escaped[i] == '\\' ? 1 : 0;
        // The step above can pass the end when a lone backslash comes last; a '?' then marks it
        // instead of a read past the string.
        out += i < escaped.size() ? escaped[i] : '?';
    }
    return out;
}

// Runs of blanks as one ("..                dir" is ".. dir").
std::string Squeezed(const std::string& line)
{
    std::string out;
    for (char c : line) {
        // A blank is kept only when the one before it was not a blank, so leading and trailing
        // runs shrink to one blank and do not vanish.
        if (c != ' ' || out.empty() || out.back() != ' ') {
            out += c;
        }
    }
    return out;
}

// "@/" in a test's arguments and drive map stands for the sandbox.
std::string Expand(const Sandbox& box, std::string s)
{
    std::string root = box.Root().string() + "/";
    for (size_t at = s.find("@/"); at != std::string::npos; at = s.find("@/", at)) {
        s.replace(at, 2, root);
        // The search goes on after the inserted path. Starting again at the same place would loop
        // forever if the sandbox path itself held "@/".
        at += root.size();
    }
    return s;
}

// The first browser screen shows the start directory with the selection on
// the top row of the window: the picture named, or the list's first entry.
TEST(CommandLine, APathStartsTheBrowserThere)
{
    struct Case {
        std::vector<std::string> args;
        const char* drives;     // "": C: alone
        const char* directory;  // the DOS start directory
        const char* selected;   // row 20's list line, highlighted, blanks squeezed
        const char* next;       // row 21's
    };
    // A picture named on the command line becomes the top row, with the entry after it on row 21.
    // A folder, or a picture that cannot be selected, leaves the first entry on top. For MANY,
    // ".." and P000 to P223 make up the 225 entries, so P223 is followed by the drives and P229
    // falls back to "..". With C: mapped to c/art the DOS path is the root, which has no "..".
    const Case cases[] = {
        {                     {"art"},          "",     R"(C:\ART)",       ".. dir",      "SUB dir"},
        {             {"@/c/art/sub"},          "", R"(C:\ART\SUB)",       ".. dir",     "A: drive"},
        {             {"art/pic.ans"},          "",     R"(C:\ART)",      "PIC.ANS", "QUIBVIEW.CFG"},
        {{"art/My Long Picture.ansi"},          "",     R"(C:\ART)", "MYLONG~1.ANS",      "PIC.ANS"},
        {         {"@/c/art/zzz.ans"}, "C=@/c/art",        R"(C:\)",      "ZZZ.ANS",     "A: drive"},
 // Relative drive folders count from the folder started in.
        {             {"art/pic.ans"},       "C=.",        R"(C:\)",      "PIC.ANS", "QUIBVIEW.CFG"},
 // The last picture the list holds, then one its limit leaves out.
        {           {"many/p223.ans"},          "",    R"(C:\MANY)",     "P223.ANS",     "A: drive"},
        {           {"many/p229.ans"},          "",    R"(C:\MANY)",       ".. dir",     "P000.ANS"},
 // Outside every drive DOS starts at C:\; a picture of that name there is not it.
        {           {"other/pic.ans"}, "C=@/c/art",        R"(C:\)",      "SUB dir",      "AAA.ANS"},
        {         {"--", "-dash.ans"},          "",        R"(C:\)",    "-DASH.ANS", "QUIBVIEW.CFG"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        MakeDrive(box);
        std::vector<std::string> args;
        std::string name;
        for (const std::string& a : c.args) {
            args.push_back(Expand(box, a));
            name += " " + a;
        }
        // An empty drive map leaves C: alone as the drive. Expand must run after the sandbox
        // exists, since its root is different for each case.
        e2e::Run run = box.Start("quibview", kDumps, "", Expand(box, c.drives), {}, args);
        EXPECT_EQ(run.status, 3) << name << ": " << run.stderrText;
        EXPECT_EQ(run.stderrText, "") << name;
        EXPECT_EQ(StartDirectory(box), c.directory) << name;
        auto screen = box.ScreenLines("s.txt");
        EXPECT_EQ(Squeezed(ListLine(screen, 20)), c.selected) << name;
        // The text alone would not prove the selection: the right name could be on row 20 with the
        // highlight on another row.
        EXPECT_EQ(box.Attribute("v.bin", 9, 20), kSelected) << name;
        EXPECT_EQ(Squeezed(ListLine(screen, 21)), c.next) << name;
    }
}

TEST(CommandLine, BadUsageIsOneLineAndStopsBeforeTheProgram)
{
    struct Case {
        std::vector<std::string> args;
        const char* said;  // after "quibview: "
    };
    // The newline in "no\nwhere" is printed as "?", which keeps the message to one line. The file
    // -dash.ans does exist on the drive, but without "--" before it the name is taken for an
    // option. An unknown option is reported even when a good path follows it.
    const Case cases[] = {
        {{"nowhere/pic.ans"},          "cannot open \"nowhere/pic.ans\": No such file or directory"},
        {      {"no\nwhere"},                 "cannot open \"no?where\": No such file or directory"},
        {               {""},                         "cannot open \"\": No such file or directory"},
        {      {"/dev/null"},                        "\"/dev/null\" is neither a folder nor a file"},
        { {"--bogus", "art"},                     "unknown option \"--bogus\"; try quibview --help"},
        {       {"--help=x"},                    "unknown option \"--help=x\"; try quibview --help"},
        {      {"-dash.ans"},                   "unknown option \"-dash.ans\"; try quibview --help"},
        {    {"art", "many"}, "one argument at most, not \"art\" and \"many\"; try quibview --help"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        MakeDrive(box);
        e2e::Run run = box.Start("quibview", kDumps, "", "", {}, c.args);
        EXPECT_EQ(run.status, 2) << c.said;
        // Comparing the whole stream also rules out a second line or a missing line end.
        EXPECT_EQ(run.stderrText, std::string("quibview: ") + c.said + "\n");
        EXPECT_EQ(run.stdoutText, "") << c.said;
        EXPECT_FALSE(box.Exists("s.txt")) << c.said << ": the program never started";
    }
}

TEST(CommandLine, UnreadablePathsStopBeforeTheProgram)
{
    REQUIRE_PERMISSIONS();
    struct Case {
        const char* program;
        const char* path;
        const char* said;  // after the program's name
    };
    // "locked" has no permissions at all, so listing it fails. "closed" can be read but not
    // entered, so the folder itself and a file inside it fail with different words.
    const Case cases[] = {
        {"quibview",         "locked",  "cannot read folder \"locked\": Permission denied"},
        {"quibview",         "closed", "cannot enter folder \"closed\": Permission denied"},
        {"quibview", "art/secret.ans", "cannot read \"art/secret.ans\": Permission denied"},
        {"quibview", "closed/pic.ans", "cannot open \"closed/pic.ans\": Permission denied"},
        {"quib-app",         "locked",  "cannot read folder \"locked\": Permission denied"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        MakeDrive(box);
        box.WriteFile("c/art/secret.ans", "x");
        box.WriteFile("c/closed/pic.ans", "x");
        fs::create_directories(box.DriveC() / "locked");
        // Permissions are taken away only after all files are in place; once "closed" cannot be
        // entered, pic.ans could no longer be created there.
        fs::permissions(box.DriveC() / "locked", fs::perms::none);
        // Read without execute permission lets a folder be listed but not entered.
        fs::permissions(box.DriveC() / "closed", fs::perms::owner_read);
        fs::permissions(box.DriveC() / "art/secret.ans", fs::perms::none);
        e2e::Run run = box.Start(c.program, kDumps, "", "", {}, {c.path});
        EXPECT_EQ(run.status, 2) << c.path << ": " << run.stderrText;
        EXPECT_EQ(run.stderrText, std::string(c.program) + ": " + c.said + "\n");
        EXPECT_FALSE(box.Exists("s.txt")) << c.path << ": the program never started";
    }
}

TEST(CommandLine, EnterOnTheSelectedPictureShowsIt)
{
    Sandbox box;
    MakeDrive(box);
    // One Enter is enough because the argument has already put the selection on PIC.ANS; no key
    // moves to it.
    e2e::Run run = box.Start("quibview", "idle\nkey Enter\nwait 500\nscreen @/s.txt\n", "", "", {},
                             {"art/pic.ans"});
    ASSERT_EQ(run.status, 3) << run.stderrText;
    auto screen = box.ScreenLines("s.txt");
    ASSERT_FALSE(screen.empty());
    // 15 is the length of "picture pic.ans". The other pictures differ within those characters, so
    // opening the wrong one fails.
    EXPECT_EQ(screen[0].substr(0, 15), "picture pic.ans") << screen[0];
}

TEST(CommandLine, QuibAppWritesTheAnswerFileIntoTheFolderGiven)
{
    Sandbox box;
    MakeDrive(box);
    // Every answer left empty but the abbreviation, then the closing key.
    std::string script = "idle\nkey Enter\ntype zz\nkey Enter\n";
    // Starts at 2 because the script above has already passed the handle and the abbreviation;
    // fifteen more Enters finish the 17 fields.
    for (int n = 2; n < 17; n++) {
        script += "key Enter\n";
    }
    e2e::Run run = box.Start("quib-app", script + "idle\nkey Enter\nidle\n", "", "", {}, {"art"});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_TRUE(box.Exists("c/art/ZZ_quib.app"));
    // The second half of the check: the argument must move the output, not add a copy at the
    // folder the program was started in.
    EXPECT_FALSE(box.Exists("c/ZZ_quib.app"));

    // A picture is a valid argument for quibview but not for quib-app, which takes only a folder.
    e2e::Run picture = box.Start("quib-app", "idle\n", "", "", {}, {"art/pic.ans"});
    EXPECT_EQ(picture.status, 2);
    EXPECT_EQ(picture.stderrText, "quib-app: \"art/pic.ans\" is not a folder\n");
}

// --sauce sets QUIB_SAUCE=1 for the viewer, as the environment does: an iCE
// picture then shows without blinking and 8 dots wide; quib-app has no such
// option.
TEST(CommandLine, SauceTurnsOnTheSauceAwareViewer)
{
    // A SAUCE record is 128 bytes long. Filling it with zeros first leaves every field not set
    // below at zero.
    std::string record(128, '\0');
    record.replace(0, 7, "SAUCE00");
    record[94]  = 1;     // character
    record[95]  = 1;     // ANSI
    // Bit 0 asks for iCE colours, and the value 1 in the two bits above it asks for 8-dot letters:
    // 1 + 2 = 3.
    record[105] = 0x03;  // iCE colours, 8-dot spacing
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* blink;
        const char* dotWidth;
        int pngWidth;
    };
    // The picture is 80 columns wide, so 9 dots each give 720 and 8 give 640. The last row shows
    // that setting the variable is not enough: with 0 the viewer acts as if it were unset.
    const Case cases[] = {
        {           {"art/ice.ans"},               {},  "true", "9", 720},
        {{"--sauce", "art/ice.ans"},               {}, "false", "8", 640},
        {           {"art/ice.ans"}, {"QUIB_SAUCE=1"}, "false", "8", 640},
        {           {"art/ice.ans"}, {"QUIB_SAUCE=0"},  "true", "9", 720},
    };
    for (const Case& c : cases) {
        Sandbox box;
        MakeDrive(box);
        // The 1Ah byte ends the visible text, and the record follows it as the last 128 bytes. The
        // escape sequence sets blink on a red background, the attribute that iCE colours show
        // without blinking.
        box.WriteFile("c/art/ice.ans", "\x1b[5;41m bright \x1b[0m\r\n\x1a" + record);
        e2e::Run run =
            box.Start("quibview", "idle\nkey Enter\nwait 500\nstate @/st.json\npng @/p.png\n", "",
                      "", c.env, c.args);
        // The env list may be empty, so its front is read only after that check.
        std::string name = c.args.front() + (c.env.empty() ? "" : " " + c.env.front());
        ASSERT_EQ(run.status, 3) << name << ": " << run.stderrText;
        EXPECT_EQ(e2e::StateField(box.ReadFile("st.json"), "blink"), c.blink) << name;
        EXPECT_EQ(e2e::StateField(box.ReadFile("st.json"), "dot_width"), c.dotWidth) << name;
        std::string png = box.ReadFile("p.png");  // the width: IHDR's first field, big-endian
        ASSERT_GE(png.size(), 24u) << name;
        // The width is at bytes 16 to 19, after the 8-byte signature, the chunk length and the
        // chunk name; the low two bytes are enough here. 720 is 02h D0h: 2 * 256 + 208. Without
        // the casts a signed char would turn D0h into a negative number and spoil the result.
        int width = static_cast<uint8_t>(png[18]) << 8 | static_cast<uint8_t>(png[19]);
        EXPECT_EQ(width, c.pngWidth) << name;
    }
    Sandbox box;
    MakeDrive(box);
    // The same option that quibview accepts is bad usage here, reported under quib-app's own name.
    e2e::Run app = box.Start("quib-app", kDumps, "", "", {}, {"--sauce"});
    EXPECT_EQ(app.status, 2);
    EXPECT_EQ(app.stderrText, "quib-app: unknown option \"--sauce\"; try quib-app --help\n");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutputBeforeAnythingElse)
{
    const std::string version = QUIB_VERSION;
    for (const char* program : {"quibview", "quib-app"}) {
        Sandbox box;
        MakeDrive(box);
        // Options win over the path.
        e2e::Run help = box.Start(program, kDumps, "", "", {}, {"--help", "nowhere"});
        EXPECT_EQ(help.status, 0) << program << help.stderrText;
        EXPECT_EQ(help.stderrText, "") << program;
        const std::string& out = help.stdoutText;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // output begins with the usage line.
        EXPECT_EQ(out.rfind(std::string("usage: ") + program + " ", 0), 0u) << out;
        for (const char* needed : {"QUIB_DRIVES", "QUIB_DISPLAY", "QUIB_SCRIPT", "QUIB_CHARSET",
                                   "QUIB_FONT_DIR", "QUIB_ASPECT", "--version", "keys:"}) {
            EXPECT_NE(out.find(needed), std::string::npos) << program << " lacks " << needed;
        }
        EXPECT_NE(out.find(std::string("man ") + program), std::string::npos) << out;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // getline has already removed the line end, so the limit applies to the text alone.
            EXPECT_LE(line.size(), 80u) << program << ": " << line;
        }
        // A script was passed along, yet it left no dump: help ends the run before the program
        // starts.
        EXPECT_FALSE(box.Exists("s.txt")) << program;

        e2e::Run v = box.Start(program, kDumps, "", "", {}, {"--version"});
        EXPECT_EQ(v.status, 0) << program;
        EXPECT_EQ(v.stdoutText, std::string(program) + " " + version + "\n");
        EXPECT_EQ(Lines(v.stderrText), 0) << v.stderrText;
    }
}

TEST(CommandLine, TheManPagesCarryTheVersion)
{
    for (const char* page : {"quibview.1", "quib-app.1"}) {
        std::ifstream in(fs::path(QUIB_SOURCE_DIR) / "docs/man" / page);
        std::string first;
        std::getline(in, first);
        // A page that cannot be opened leaves the line empty, so the search fails and the missing
        // page is reported. Both pages must carry the name quibview before the version, quib-app's
        // too.
        EXPECT_NE(first.find(std::string("\"quibview ") + QUIB_VERSION + "\""), std::string::npos)
            << page << ": " << first;
    }
}

}  // namespace
