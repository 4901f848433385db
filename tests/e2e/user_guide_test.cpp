// What the README's user guide tells a user, shown on whole runs: the
// configuration's line ends, the list after the shell, and where drive C:
// and its configuration file are.
#include "program_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using e2e::Sandbox;

TEST(UserGuide, TheConfigurationNeedsCrLfLineEnds)
{
    struct Case {
        const char* name;
        const char* file;
        const char* status;  // the start of the status line
    };
    const Case cases[] = {
        {          "CR LF", "1\r\nON\r\nON\r\n",
         "f1: help  f2: view mode (80x25)  f3: bouncyON   f4: autoscrollON "},
        {       "LF alone",       "1\nON\nON\n",
         "f1: help  f2: view mode (80x25)  f3: bouncyOFF  f4: autoscrollOFF"},
        {"LF alone, 80x50",       "2\nON\nON\n",
         "f1: help  f2: view mode (80x50)  f3: bouncyOFF  f4: autoscrollOFF"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", c.file);
        e2e::Run run = box.Start("quibview", "idle\nscreen @/s.txt\n");
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        auto screen = box.ScreenLines("s.txt");
        ASSERT_EQ(screen.size(), 25u) << c.name;
        EXPECT_EQ(screen[24].substr(0, std::string(c.status).size()), c.status) << c.name;
    }
}

bool Lists(const std::vector<std::string>& screen, const std::string& name)
{
    for (size_t row = 19; row < 22 && row < screen.size(); ++row) {
        if (screen[row].find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(UserGuide, FilesMadeInTheShellShowOnceTheListIsReadAgain)
{
    struct Case {
        const char* name;
        const char* folder;  // the browser's folder, C:\ or C:\ART
        const char* reread;  // the keys that read the list again
    };
    const Case cases[] = {
        {          "Enter on .. and back", "c/art", "key Enter\nidle\nkey Enter\nidle\n"},
        {"at a drive's root, Enter on C:",     "c",         "key End\nkey Enter\nidle\n"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.WriteFile("c/quibview.cfg", "1\r\nON\r\nON\r\n");
        box.WriteFile("c/art/pic.ans", "x");
        // The shell makes a file where it starts, the browser's folder.
        box.WriteFile("shell.sh", "#!/bin/sh\necho x > new.ans\n");
        std::filesystem::permissions(box.Root() / "shell.sh", std::filesystem::perms::owner_all);
        std::string script = std::string("idle\nkey F5\nidle\nscreen @/shell.txt\n") + c.reread +
                             "screen @/again.txt\n";
        e2e::Run run = box.Start("quibview", script, c.folder, "",
                                 {"COMSPEC=" + (box.Root() / "shell.sh").string()});
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        ASSERT_TRUE(box.Exists(std::string(c.folder) + "/new.ans")) << c.name;
        EXPECT_FALSE(Lists(box.ScreenLines("shell.txt"), "NEW.ANS")) << c.name;
        EXPECT_TRUE(Lists(box.ScreenLines("again.txt"), "NEW.ANS")) << c.name;
    }
}

TEST(UserGuide, StartedOutsideTheHomeFolderCIsTheStartFolder)
{
    // Without QUIB_DRIVES, C: is the home folder when the start folder lies
    // inside it, else the start folder itself; the configuration goes to the
    // root of C: either way.
    struct Case {
        const char* name;
        const char* home;
        const char* configAt;
        const char* cwd;
    };
    const Case cases[] = {
        {"outside the home folder", "home", "c/art/quibview.cfg",    R"(C:\\)"},
        { "inside the home folder",    "c",     "c/quibview.cfg", R"(C:\\ART)"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        std::filesystem::create_directories(box.Root() / "home");
        std::filesystem::create_directories(box.DriveC() / "art");
        e2e::Run run = box.Start("quibview", "idle\nstate @/s.json\n", "c/art", "",
                                 {"QUIB_DRIVES=", "HOME=" + (box.Root() / c.home).string()});
        ASSERT_EQ(run.status, 3) << c.name << run.stderrText;
        EXPECT_TRUE(box.Exists(c.configAt)) << c.name;
        EXPECT_EQ(e2e::StateField(box.ReadFile("s.json"), "cwd"), c.cwd) << c.name;
    }
}

}  // namespace
