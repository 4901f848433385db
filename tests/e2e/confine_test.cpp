// quibview and quib-app over drives that hold what a stranger's folder or
// archive may: links out of the drive, links and files named like the
// programs' temporary files, a program named like the user's shell.
// Nothing outside the drive is listed, shown, written or deleted, and
// nothing on the drive runs.
#include "program_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using e2e::Sandbox;
namespace fs = std::filesystem;

constexpr const char* kConfig =
    "1\r\nON\r\nON\r\n\r\n\r\nline 1: screen mode.. \r\n      : 1 = 80x25\r\n"
    "      : 2 = 80x50\r\nline 2: autoscroll ON or OFF\r\nline 3: bouncy ON or OFF\r\n";

// The questionnaire from F6, abbreviation "iw", to the browser again.
std::string Questionnaire()
{
    std::string script = "key F6\nidle\ntype Ice Weasel\nkey Enter\ntype iw\nkey Enter\n";
    for (int n = 2; n < 17; n++) {
        script += "type an answer\nkey Enter\n";
    }
    return script + "idle\nkey Enter\nidle\n";
}

// Every file below `folder`, with what it holds (links as "-> target").
std::vector<std::string> Contents(const fs::path& folder)
{
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        fs::path rel = fs::relative(it->path(), folder);
        if (it->is_symlink()) {
            out.push_back(rel.string() + " -> " + fs::read_symlink(it->path()).string());
        } else if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            out.push_back(rel.string() + ": " + text);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Screen(const Sandbox& box, const std::string& dump)
{
    std::string text;
    for (const std::string& line : box.ScreenLines(dump)) {
        text += line + "\n";
    }
    return text;
}

// C: holds the folder ART (PIC.ANS) and links out of it: AAA and UP (which
// sort before ART, where the first Enter goes) to folders outside, and
// SECRET.ANS to a file outside. Each row is a run of keys; nothing outside
// may change, and no screen may show it.
TEST(QuibviewConfine, LinksOutOfADriveAreNotThere)
{
    struct Case {
        const char* name;
        std::string keys;
    } cases[] = {
        {              "listing","screen @/s1.txt\nkey End\nidle\nscreen @/s2.txt\n"                                 },
        {"view through the link", "key Enter\nidle\nscreen @/s1.txt\nkey Down\nkey "
 "Enter\nidle\nscreen @/s2.txt\nkey Esc\nidle\n"                                 },
        {                  "Del",
         "key Enter\nidle\nkey Down\nkey Del\nidle\nkey Left\nkey Enter\nidle\nscreen @/s1.txt\n"                 },
        {                   "F6",                      "key Enter\nidle\n" + Questionnaire() + "screen @/s1.txt\n"},
        {   "toggle in the link",                               "key Enter\nidle\nkey F3\nidle\nscreen @/s1.txt\n"},
        {       "mask of \"..\"",                      "key F7\nidle\ntype ..\nkey Enter\nidle\nscreen @/s1.txt\n"},
        {     "mask of \"\\..\"",                    "key F7\nidle\ntype \\..\nkey Enter\nidle\nscreen @/s1.txt\n"},
        {     "mask of \"..\\\"",                    "key F7\nidle\ntype ..\\\nkey Enter\nidle\nscreen @/s1.txt\n"},
        {     "mask of \"*\\*\"",                    "key F7\nidle\ntype *\\*\nkey Enter\nidle\nscreen @/s1.txt\n"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kConfig);
        box.WriteFile("c/art/pic.ans", "inside picture");
        box.WriteFile("outside/secret.ans", "outside secret");
        box.WriteFile("outside/quibview.cfg", "outside settings");
        fs::create_symlink(box.Root() / "outside", box.DriveC() / "aaa");
        fs::create_symlink("..", box.DriveC() / "up");
        fs::create_symlink("../outside/secret.ans", box.DriveC() / "secret.ans");
        std::vector<std::string> outside = Contents(box.Root() / "outside");
        e2e::Run run                     = box.Start("quibview", "idle\n" + c.keys +
                                                                     "screen @/s3.txt\nkey Esc\nidle\nkey Esc\nidle\n");
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.stderrText;
        EXPECT_EQ(Contents(box.Root() / "outside"), outside) << c.name;
        for (const char* dump : {"s1.txt", "s2.txt", "s3.txt"}) {
            std::string screen = Screen(box, dump);
            for (const char* shown : {"SECRET", "AAA", "UP ", "outside"}) {
                EXPECT_EQ(screen.find(shown), std::string::npos)
                    << c.name << ", " << dump << " shows " << shown << ":\n"
                    << screen;
            }
        }
        EXPECT_TRUE(fs::is_symlink(box.DriveC() / "aaa")) << c.name;
        EXPECT_TRUE(fs::is_symlink(box.DriveC() / "secret.ans")) << c.name;
    }
}

// A link (out of the drive, or to a file of the user's inside it) or a
// file of the user's where a temporary file would go: a settings toggle
// (F3, at the root) and an answer file (F6, in the folder shown) write
// beside them, and each keeps what it was.
TEST(QuibviewConfine, TemporaryNamesThatAreTakenAreLeftAlone)
{
    struct Case {
        const char* name;
        const char* entry;  // in C:
        const char* link;   // its target, or nullptr for a file of the user's
    } cases[] = {
        {   "settings, link out", "quibview.$$$", "../outside/victim.txt"},
        {    "settings, link in", "quibview.$$$",              "mine.txt"},
        {"settings, a user file", "quibview.$$$",                 nullptr},
        {    "answers, link out",  "QUIBAPP.$$$", "../outside/victim.txt"},
        {     "answers, link in",  "QUIBAPP.$$$",              "mine.txt"},
        { "answers, a user file",  "QUIBAPP.$$$",                 nullptr},
        {  "answers, lower case",  "quibapp.$$$",                 nullptr},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kConfig);
        box.WriteFile("c/mine.txt", "the user's own");
        box.WriteFile("outside/victim.txt", "outside, never written");
        if (c.link != nullptr) {
            fs::create_symlink(c.link, box.DriveC() / c.entry);
        } else {
            box.WriteFile(std::string("c/") + c.entry, "a file of the user's");
        }
        e2e::Run run =
            box.Start("quibview", "idle\nkey F3\nidle\n" + Questionnaire() + "key Esc\nidle\n");
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.stderrText;
        EXPECT_EQ(box.ReadFile("outside/victim.txt"), "outside, never written") << c.name;
        EXPECT_EQ(box.ReadFile("c/mine.txt"), "the user's own") << c.name;
        if (c.link != nullptr) {
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(box.DriveC() / c.entry, ec), c.link) << c.name;
        } else {
            EXPECT_EQ(box.ReadFile(std::string("c/") + c.entry), "a file of the user's") << c.name;
        }
        EXPECT_EQ(box.ReadFile("c/quibview.cfg").substr(0, 12), "1\r\nON\r\nOFF\r\n") << c.name;
        EXPECT_EQ(box.ReadFile("c/IW_quib.app").substr(0, 81), std::string(79, '-') + "\r\n")
            << c.name;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(box.DriveC())) {
            std::string n = e.path().filename().string();
            if (n.find(".$$") != std::string::npos && n != c.entry) {
                left.push_back(n);
            }
        }
        EXPECT_TRUE(left.empty()) << c.name << ": left behind " << left.front();
    }
}

TEST(QuiBAppConfine, AnAnswerFileIsWrittenBesideATakenTemporaryName)
{
    Sandbox box;
    box.WriteFile("outside/victim.txt", "outside, never written");
    fs::create_symlink("../outside/victim.txt", box.DriveC() / "QUIBAPP.$$$");
    box.WriteFile("c/QUIBAPP.$$1", "a file of the user's");
    std::string script = "idle\ntype Ice Weasel\nkey Enter\ntype iw\nkey Enter\n";
    for (int n = 2; n < 17; n++) {
        script += "type an answer\nkey Enter\n";
    }
    e2e::Run run = box.Start("quib-app", script + "idle\nkey Enter\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(box.ReadFile("outside/victim.txt"), "outside, never written");
    EXPECT_EQ(box.ReadFile("c/QUIBAPP.$$1"), "a file of the user's");
    EXPECT_EQ(box.ReadFile("c/IW_quib.app").substr(0, 81), std::string(79, '-') + "\r\n");
    EXPECT_FALSE(box.Exists("c/QUIBAPP.$$2"));
}

// A program on the drive at the path of the user's shell never runs; the
// host's shell does.
TEST(QuibviewConfine, F5RunsTheHostShellNotAFileOnTheDrive)
{
    for (const char* setting : {"COMSPEC=/bin/bash", "SHELL=/bin/bash"}) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", kConfig);
        box.WriteFile("c/bin/bash",
                      "#!/bin/sh\necho ran >" + (box.Root() / "ran.txt").string() + "\n");
        fs::permissions(box.DriveC() / "bin/bash", fs::perms::owner_all);
        e2e::Run run =
            box.Start("quibview", "idle\nkey F5\nidle\nkey Esc\nidle\n", "", "", {setting});
        ASSERT_EQ(run.status, 0) << setting << ": " << run.stderrText;
        EXPECT_FALSE(box.Exists("ran.txt")) << setting << ": the drive's bin/bash ran";
    }
}

}  // namespace

namespace {

// A settings file that is a link out of the drive is not read, and a toggle
// neither writes through it nor replaces it.
TEST(QuibviewConfine, ASettingsLinkOutOfTheDriveIsNeitherReadNorReplaced)
{
    Sandbox box;
    const std::string outside = "2\r\nOFF\r\nOFF\r\n";
    box.WriteFile("outside/settings.txt", outside);
    fs::create_symlink("../outside/settings.txt", box.DriveC() / "quibview.cfg");
    e2e::Run run = box.Start("quibview", "idle\nscreen @/start.txt\nkey F3\nidle\n"
                                         "screen @/toggled.txt\nkey Esc\nidle\n");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(box.ReadFile("outside/settings.txt"), outside);
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(box.DriveC() / "quibview.cfg", ec), "../outside/settings.txt");
    std::vector<std::string> start = box.ScreenLines("start.txt");
    ASSERT_EQ(start.size(), 25u);
    EXPECT_EQ(start[24].find("80x50"), std::string::npos) << "the outside file was read";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(box.DriveC())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"quibview.cfg"}) << "no temporary file stays";
}

}  // namespace
